#pragma once
// The test dialog of the program's controls: the toolkit's skinned dialog template over the
// toolkit's test dialog resource, its look from Controls.xml of the skin that
// make_controls_skin.py writes into <build>/test-data/app/controls (one control of every type
// the program's factory makes). Its OnInitDialog does what the program's windows do with
// such controls: sets the first guard item on and the third on and disabled (the second stays
// as made), checks the first tab and setting button, fills the lists and the combo box, sets the
// update mode to daily and shows its text, puts the slider in the middle.
//
//   SelectControlsSkin(ControlsSkinRoot());   // the skin, and the program's factory installed
//   CControlsDialog dialog;
//   dialog.Create(CControlsDialog::IDD);
#include <string>

#include "FCPanelWindowT.h"
#include "skinned_dialog_ids.h"

namespace controlstest {

// The control ids of Controls.xml.
enum : int {
  kGuardOn = 1810,
  kGuardOff = 1811,
  kGuardDisabled = 1812,
  kSlider = 1800,
  kIconLabel = 1701,
  kIconButton = 1702,
  kLink = 1703,
  kUpdateMode = 1704,
  kUpdateButton = 1705,
  kTabScan = 1601,
  kTabProtect = 1602,
  kTabUpdate = 1603,
  kSettingGeneral = 1501,
  kSettingScan = 1502,
  kSettingUpdate = 1503,
  kCombo = 1510,
  kList = 1511,
  kSafeList = 1512,
  kUninstallList = 1513,
  kHolder = 1514,
  kGifSkin = 1901,
  kGifCustom = 1902,
  kGifMissing = 1903,
  kWrongCase = 1999,
};

// <build>\test-data\app\controls on drive Z: (ZYN_BINARY_DIR), or the folder given.
std::wstring ControlsSkinRoot();
// Uses ROOT\skin and ROOT\custom, selects "Default" (2052) and makes the program's factory the
// process's control factory.
bool SelectControlsSkin(const std::wstring& root);

class CControlsDialog : public FCParseWndTextBaseT<FCPanelWindowT<CDialog>> {
 public:
  enum { IDD = IDD_SKINNED_TEST };
  typedef FCParseWndTextBaseT<FCPanelWindowT<CDialog>> Base;

  CControlsDialog();

 protected:
  BOOL OnInitDialog() override;

 private:
  void FillLists();
};

}  // namespace controlstest
