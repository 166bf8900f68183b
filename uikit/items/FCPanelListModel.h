#pragma once
// The row model the two skinned lists share (FCPanelWindowT_ListCtrl, FCPanelWindowT_ListBox):
// item templates, row records and what a row does with them.
//
// A list's rows are not drawn by the list but by a panel item tree made from a small XML text,
// the item template ("<listitem_scan/>" names a registered panel of the skin's CustomReg.xml).
// All rows of one template share its one tree: before a row is drawn or gets a mouse message
// the tree is given that row's values. A row record holds them: the row's properties (name to
// VARIANT, set as item properties over the template's defaults) and its switches (name to text,
// given to the tree's status items). The list keeps the record behind the row's own data slot
// (the list view's LPARAM, the list box's item data); to the list's users that slot is the
// record's user data.
//
//   _LIST_TEMPLATE* tmpl = list.RegisterItemTemplate(L"<listitem_scan/>", ids, 3);
//   int row = list.InsertItem(list.GetItemCount(), L"FC");
//   _LIST_ITEM* record = list.NewItemRecord(tmpl);
//   list.SetItemRecord(row, record);
//   record->data.Value(L"file") = _variant_t(L"C:\\a.exe");     // a property of the row
//   list.SetItemAttribute(row, L"check", L"1");                   // a switch, repainted
//
// The items' events ("event" attributes) of a row reach the list's parent as WM_NOTIFY with
// code FCListItemEventNotify::kCode (-200) and the record below. UI thread only.
#include <afxwin.h>

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "FCAttrTree.h"
#include "FCAttributeSet.h"
#include "FCController_Fill.h"
#include "FCPanelItemBase.h"

// One item template: its tree and what rows fall back to.
struct _LIST_TEMPLATE {
  std::unique_ptr<FCPanelItemBase> pRoot;
  // The items laid out over column 0, 1, 2 ... (list control only).
  std::vector<int> columnIds;
  // The root's properties right after loading (list control), empty (list box).
  FCAttributeSet defaultProperties;
  // The tree's switch values as first seen, name by name (see SetRecordSwitch).
  FCStringSet defaultSwitches;
  // The names a derived list answers through QueryItemAttribute; empty unless it fills them.
  std::vector<_bstr_t> askedProperties;
  std::vector<_bstr_t> askedSwitches;
};

// One row's values. Made by the list (NewItemRecord) and owned by it.
struct FCListItemRecord {
  _LIST_TEMPLATE* pTemplate;
  FCAttributeSet data;   // the row's properties
  FCStringSet state;     // the row's switches ("select", "check", ...)
  DWORD_PTR userData;    // what the row's LPARAM / item data means to the list's users
};

// The WM_NOTIFY record of an item event of a row (wParam: the list's control id). Every field
// is 32 bits wide.
struct FCListItemEventNotify {
  static const UINT kCode = static_cast<UINT>(-200);

  NMHDR hdr;        // the list, its id, kCode
  UINT message;     // the mouse message that raised the event
  WPARAM wParam;    // its wParam
  LPARAM lParam;    // its lParam (client point)
  int row;
  int column;       // the sub-item under the mouse; 0 in a list box
  const wchar_t* event;  // the raising item's event text, valid during the call only
  // The mouse message's result, 0 on entry: set nonzero during WM_SETCURSOR, the cursor counts
  // as set.
  BOOL* result;
};

class FCPanelListModel {
 public:
  // A derived list's answer for a row: kind 1 a property, 0 a switch; nonzero when handled.
  typedef std::function<BOOL(int kind, const _bstr_t& name, VARIANT* value)> RowQuery;
  enum { kAskSwitch = 0, kAskProperty = 1 };

  explicit FCPanelListModel(CWnd* host) : m_pHost(host) {}
  FCPanelListModel(const FCPanelListModel&) = delete;
  FCPanelListModel& operator=(const FCPanelListModel&) = delete;
  // The records, then the templates (roots first), then the parser.
  ~FCPanelListModel();

  // The template of exactly this text, made on first use: the text parsed and given to the
  // item factory with the list as host (a text that does not parse, or names nothing the
  // factory knows, gives a plain empty item as root), the column ids copied, the root's
  // properties taken as the defaults when `takeDefaults` is set. `created` (optional) tells
  // whether it was made now. A known text comes back unchanged, its first ids kept.
  _LIST_TEMPLATE* RegisterTemplate(const CString& xml, const int* columnIds, int count, bool takeDefaults,
                                   bool* created);
  // Calls visit(_LIST_TEMPLATE&) for every template.
  template <class Visit>
  void ForEachTemplate(Visit visit) {
    for (auto& entry : m_templates) visit(*entry.second);
  }

  // A new record of the template (null template: null, nothing made).
  FCListItemRecord* NewRecord(_LIST_TEMPLATE* tmpl);
  // The record a row's data slot holds, or null when the value is none of this list's live
  // records: a slot the list never filled (a row inserted directly, or with the caller's own
  // LPARAM or item data) is never taken for a record.
  FCListItemRecord* FindRecord(LPARAM slot) const;
  // Frees the record; nothing for null.
  void DeleteRecord(FCListItemRecord* record);
  void DeleteAllRecords() { m_records.clear(); }
  size_t GetRecordCount() const { return m_records.size(); }

  // Prepares the template tree for the record's row: the template's defaults without the
  // names of the row's data, the derived list's answers for the asked properties, the row's
  // data over that (copied into `applied` when given), set as the root's properties; then the
  // default switches, the answers for the asked switches and the row's state over them, set as
  // the root's switches.
  void ApplyRecord(FCListItemRecord* record, const RowQuery& query, FCAttributeSet* applied);
  // A routed mouse message in the tree of the record's row, the tree applied already (with
  // `applied` its properties) and its root placed at the row's corner. When an item changed,
  // every property of the root that now differs from `applied` is toggled in the row's data: a
  // name the row did not hold is added with the new value, a name it held is removed (the row
  // falls back to the template's value). The items' events are appended to `events`.
  void RouteMouse(FCListItemRecord* record, const FCAttributeSet& applied, UINT message, WPARAM wParam,
                  LPARAM lParam, CPoint point, BOOL* result, ItemEventQueue* events);
  // The row's switch `name` becomes `value`; the template's default switches first take the
  // tree's current value of that name when they lack it (first come).
  static void SetRecordSwitch(FCListItemRecord* record, const _bstr_t& name, const _bstr_t& value);

  // A row's background by the row fills: the selected fill for a selected or focused row while
  // selection fills are enabled, else the hover fill for the hovered row while enabled, else
  // fill 1 for an even row and fill 2 for an odd one; colours and images through `scheme`.
  static void DrawRowBackground(CDC* dc, const RECT& rect, int row, bool selected, bool hovered,
                                const FCController_2BK& fills, const FCController_ColorScheme* scheme);
  // The root placed at the rectangle's corner and drawn there (the DC's origin moved to the
  // corner and back).
  static void DrawRowTree(CDC* dc, const RECT& rect, FCPanelItemBase* root);

  // Fills FCListItemEventNotify and sends it to the list's parent; the parent's answer (0
  // without a parent).
  static LRESULT SendItemEvent(CWnd* list, UINT message, WPARAM wParam, LPARAM lParam, const ItemEvent& event,
                               int row, int column, BOOL* result);

 private:
  std::unique_ptr<FCPanelItemBase> LoadRoot(const CString& xml);

  CWnd* m_pHost;
  // Made on first use and kept for every template text.
  FCAttrTreePtr m_pParser;
  std::map<CString, std::unique_ptr<_LIST_TEMPLATE>> m_templates;
  std::unordered_map<const FCListItemRecord*, std::unique_ptr<FCListItemRecord>> m_records;
};
