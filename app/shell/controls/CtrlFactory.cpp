#include "CtrlFactory.h"

#include <algorithm>
#include <cwchar>
#include <memory>

#include "FCFileLoader.h"
#include "FCPanelListCtrl.h"
#include "FCSkinUIManager.h"
#include "ListBoxUninstall.h"
#include "MySliderCtrl.h"
#include "PictureEx.h"
#include "TabButton.h"
#include "WndGuardItem.h"
#include "WndIcoTextButton.h"
#include "WndLinkButton.h"
#include "WndSettingButton.h"
#include "WndUpdateButton.h"
#include "WndUpdateTypeShow.h"

namespace {

// The window styles of the program's standard controls.
// WS_CHILD, WS_VISIBLE, WS_CLIPSIBLINGS, WS_CLIPCHILDREN, LVS_OWNERDRAWFIXED, LVS_REPORT.
const DWORD kListCtrlStyle = 0x56000401;
// WS_CHILD, WS_VISIBLE, WS_VSCROLL, CBS_DROPDOWNLIST.
const DWORD kComboBoxStyle = 0x50200003;
// WS_CHILD, WS_VISIBLE, LVS_NOSORTHEADER, LVS_SHOWSELALWAYS, LVS_SINGLESEL, LVS_REPORT.
const DWORD kSafeListStyle = 0x5000800D;
// WS_CHILD, WS_VISIBLE, LBS_NOINTEGRALHEIGHT, LBS_OWNERDRAWFIXED, LBS_NOTIFY.
const DWORD kUninstallListStyle = 0x50000111;
// WS_CHILD, WS_VISIBLE, TBS_VERT.
const DWORD kSliderStyle = 0x50000002;
// The safe list's one column is this much narrower than the list.
const int kSafeListColumnMargin = 10;

const wchar_t kSafeListHeader[] = L"header";

// An owner-drawn button of the program: visible, with `kExtraStyle`, its element read.
template <class Button, DWORD kExtraStyle = 0>
CWnd* MakeOwnerDrawnButton(FCAttrNode* node, const RECT& rect, CWnd* parent, int id) {
  return FCCreateSkinnedControl<Button>(node, [&](Button* button) {
    return button->Create(parent, rect, static_cast<UINT>(id), WS_VISIBLE | kExtraStyle);
  });
}

// A standard control that reads no element: `create` makes its window.
template <class Control, class CreateWindow>
CWnd* MakePlainControl(CreateWindow create) {
  std::unique_ptr<Control> control(new Control);
  if (!create(control.get()) || !control->GetSafeHwnd()) return nullptr;
  return control.release();
}

CWnd* MakeListCtrl(FCAttrNode* node, const RECT& rect, CWnd* parent, int id) {
  return FCCreateSkinnedControl<FCPanelListCtrl>(node, [&](FCPanelListCtrl* list) {
    if (!list->Create(kListCtrlStyle, rect, parent, static_cast<UINT>(id))) return FALSE;
    list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    return TRUE;
  });
}

CWnd* MakeComboBox(FCAttrNode*, const RECT& rect, CWnd* parent, int id) {
  return MakePlainControl<CComboBox>(
      [&](CComboBox* combo) { return combo->Create(kComboBoxStyle, rect, parent, static_cast<UINT>(id)); });
}

CWnd* MakeSafeListTree(FCAttrNode* node, const RECT& rect, CWnd* parent, int id) {
  return MakePlainControl<CListCtrl>([&](CListCtrl* list) {
    if (!list->Create(kSafeListStyle, rect, parent, static_cast<UINT>(id))) return FALSE;
    list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    _bstr_t header(L"");
    if (node) node->GetAttrString(kSafeListHeader, &header);
    list->InsertColumn(0, header.length() ? static_cast<const wchar_t*>(header) : L"", LVCFMT_LEFT,
                       std::max(0, static_cast<int>(rect.right - rect.left) - kSafeListColumnMargin));
    return TRUE;
  });
}

CWnd* MakeUpdateTypeShow(FCAttrNode* node, const RECT& rect, CWnd* parent, int id) {
  return FCCreateSkinnedControl<WndUpdateTypeShow>(
      node, [&](WndUpdateTypeShow* show) { return show->Create(L"", WS_CHILD, rect, parent, static_cast<UINT>(id)); });
}

// A hidden plain button that only keeps its id in the window.
CWnd* MakeListHolderDummy(FCAttrNode*, const RECT& rect, CWnd* parent, int id) {
  return MakePlainControl<CButton>(
      [&](CButton* button) { return button->Create(L"", WS_CHILD, rect, parent, static_cast<UINT>(id)); });
}

// The picture file of the skin: the custom entry's file first, then the skin's; the first that
// loads is shown.
BOOL LoadSkinPicture(CPictureEx* picture, const _bstr_t& name) {
  const FCSkinInfo* skin = GetSkinUIManager()->GetCurrentSkin();
  if (!skin) return FALSE;
  for (I_FCFileLoader* finder : {skin->pCustomLoader, skin->pSkinLoader}) {
    _bstr_t path;
    if (finder && finder->ExtractToFile(name, &path) && path.length() && picture->Load(path)) return TRUE;
  }
  return FALSE;
}

CWnd* MakeGif(FCAttrNode* node, const RECT& rect, CWnd* parent, int id) {
  std::unique_ptr<CPictureEx> picture(new CPictureEx);
  if (!picture->Create(L"", WS_CHILD | WS_VISIBLE, rect, parent, static_cast<UINT>(id))) return nullptr;
  _bstr_t image(L"");
  if (node) node->GetAttrString(FCController_Image::kImage, &image);
  if (image.length()) LoadSkinPicture(picture.get(), image);
  return picture.release();
}

CWnd* MakeUninstallList(FCAttrNode* node, const RECT& rect, CWnd* parent, int id) {
  return FCCreateSkinnedControl<CListBoxUninstall>(node, [&](CListBoxUninstall* list) {
    return list->Create(kUninstallListStyle, rect, parent, static_cast<UINT>(id));
  });
}

CWnd* MakeSlider(FCAttrNode* node, const RECT& rect, CWnd* parent, int id) {
  return FCCreateSkinnedControl<CMySliderCtrl>(
      node, [&](CMySliderCtrl* slider) { return slider->Create(kSliderStyle, rect, parent, static_cast<UINT>(id)); });
}

typedef CWnd* (*ProgramMaker)(FCAttrNode* node, const RECT& rect, CWnd* parent, int id);

struct ProgramType {
  const wchar_t* name;
  ProgramMaker make;
};

// The program's types, in the order the name is compared. "folder_tree", "listctrl_result" and
// "listctrl_viruslog" join when their classes exist; until then the toolkit's factory gets them.
const ProgramType kProgramTypes[] = {
    {L"link_button", MakeOwnerDrawnButton<CWndLinkButton>},
    {L"guard_item", MakeOwnerDrawnButton<CWndGuardItem>},
    {L"setting_button", MakeOwnerDrawnButton<CWndSettingButton>},
    {L"listctrl", MakeListCtrl},
    {L"combo_box", MakeComboBox},
    {L"ico_txt_btn", MakeOwnerDrawnButton<CWndIcoTextButton>},
    {L"update_btn", MakeOwnerDrawnButton<CWndUpdateButton>},
    {L"safe_list_tree", MakeSafeListTree},
    {L"update_type_show", MakeUpdateTypeShow},
    {L"list_holder_dummy", MakeListHolderDummy},
    {L"gif", MakeGif},
    {L"listbox_uninstall", MakeUninstallList},
    {L"slider", MakeSlider},
    {L"tab_btn", MakeOwnerDrawnButton<CTabButton, WS_CHILD>},
};

}  // namespace

CWnd* CCtrlFactory::Create(FCAttrNode* node, const RECT& rect, CWnd* parent, const _bstr_t& type, int id) {
  const wchar_t* name = type.length() ? static_cast<const wchar_t*>(type) : L"";
  for (const ProgramType& known : kProgramTypes)
    if (std::wcscmp(name, known.name) == 0) return known.make(node, rect, parent, id);
  return FCPanelItemWIN32Ctrl::CtrlFactory::Create(node, rect, parent, type, id);
}
