#pragma once
// The fixture of the program controls' panel tests: the toolkit's test panel with the sample
// skin, and the program's factory as the process's control factory.
#include <memory>

#include "ControlPanel.h"
#include "CtrlFactory.h"

// The colour as the panel's captures give it, 0xRRGGBB.
inline unsigned Rgb(COLORREF c) { return static_cast<unsigned>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c); }

class ProgramPanelTest : public uikittest::ControlPanelTest {
 protected:
  static void SetUpTestSuite() {
    uikittest::ControlPanelTest::SetUpTestSuite();
    SetCtrlFactory(std::make_unique<CCtrlFactory>());
  }
};
