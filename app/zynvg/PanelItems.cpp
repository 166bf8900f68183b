/*
 * Hiding and showing leave no flag behind: an item's position is the only record, and both move
 * functions read it to tell which state they start from. The two forms use different offsets, so
 * an item hidden by one must be shown again by the same one.
 */
#include "PanelItems.h"

namespace {

const int kHideOffset = 9999;
const int kFarOffset = 10000;

}  // namespace

BOOL MovePanelItem(FCPanelItemTop* top, int id, BOOL show) {
  FCPanelItemBase* item = top ? top->FindItemById(id) : nullptr;
  if (!item) return FALSE;
  CPoint pos = item->GetPos();
  if (show && pos.x < 0) pos.Offset(kHideOffset, kHideOffset);
  // An item at (120, 40) goes to (-9879, -9959); its negative x then marks it as hidden.
  if (!show && pos.x > 0) pos.Offset(-kHideOffset, -kHideOffset);
  if (pos == item->GetPos()) return TRUE;
  item->SetPos(pos);
  if (CWnd* host = item->GetHostWnd()) host->Invalidate(FALSE);
  return TRUE;
}

BOOL MovePanelItemFar(FCPanelItemTop* top, int id, BOOL show) {
  FCPanelItemBase* item = top ? top->FindItemById(id) : nullptr;
  if (!item) return FALSE;
  CPoint pos = item->GetPos();
  // Even an item at x 0 is recognised once hidden, since 0 + 10000 exceeds 9999.
  const BOOL hidden = pos.x > kHideOffset || pos.y > kHideOffset;
  if (show && hidden) pos.Offset(-kFarOffset, -kFarOffset);
  if (!show && !hidden) pos.Offset(kFarOffset, kFarOffset);
  item->SetPos(pos);
  if (CWnd* host = item->GetHostWnd()) host->Invalidate(FALSE);
  return TRUE;
}

BOOL SetPanelItemText(FCPanelItemTop* top, int id, const CString& text) {
  return SetPanelItemValue(top, id, L"text", _variant_t(static_cast<LPCWSTR>(text)));
}

BOOL SetPanelItemValue(FCPanelItemTop* top, int id, LPCWSTR name, const _variant_t& value) {
  FCPanelItemBase* item = top ? top->FindItemById(id) : nullptr;
  if (!item || !item->SetPropertyValue(name, value)) return FALSE;
  item->Invalidate();
  return TRUE;
}

BOOL PostItemCommand(CWnd* window, UINT message, int itemId, const _bstr_t& event) {
  // An empty _bstr_t can convert to a null pointer, so the length is tested before wcscmp.
  if (message != WM_LBUTTONUP || itemId <= 0 || event.length() == 0 || wcscmp(event, kCommandEvent) != 0) return FALSE;
  return window->PostMessage(WM_COMMAND, MAKEWPARAM(itemId, BN_CLICKED), 0);
}
