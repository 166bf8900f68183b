#pragma once
// CCtrlFactory: the main program's control factory, installed at start-up
// (SetCtrlFactory(std::make_unique<CCtrlFactory>())). It creates the program's own control
// types of "win32_ctrl" elements and passes every other name, unchanged, to the toolkit's
// factory. Type names compare exactly: "Link_Button" is not "link_button".
#include "FCCtrlFactory.h"

class CCtrlFactory : public FCPanelItemWIN32Ctrl::CtrlFactory {
 public:
  CWnd* Create(FCAttrNode* node, const RECT& rect, CWnd* parent, const _bstr_t& type, int id) override;
};
