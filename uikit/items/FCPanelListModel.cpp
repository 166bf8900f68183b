/*
 * Owns a list's templates and row records and moves state between them. Rows with the same
 * template text share one tree, so ApplyRecord must load a row's properties and switches into the
 * tree before it is drawn or given a mouse message. RouteMouse then carries changes back to the
 * record. Callers hold plain pointers to templates and records; a record's pointer ends with
 * DeleteRecord or DeleteAllRecords.
 */
#include "FCPanelListModel.h"

FCPanelListModel::~FCPanelListModel() {
  // Records point to their templates, so they go first.
  m_records.clear();
  m_templates.clear();
}

std::unique_ptr<FCPanelItemBase> FCPanelListModel::LoadRoot(const CString& xml) {
  std::unique_ptr<FCPanelItemBase> root;
  if (!m_pParser) m_pParser.reset(CreateAttrTree());
  if (m_pParser) {
    FCMemorySource source = {const_cast<wchar_t*>(static_cast<LPCTSTR>(xml)), TRUE, 0};
    FCAttrNode node(m_pParser.get());
    if (m_pParser->Load(FC_ATTRTREE_MEMORY, &source) && m_pParser->GetRoot(&node.m_hNode)) {
      root.reset(GetPanelItemFactory()->CreateItem(m_pHost, &node));
      if (root) root->LoadAttributes(&node);
      node.Release();
    }
  }
  // Text that does not load, or that the factory makes nothing of, still yields a plain item, so
  // users of pRoot need no null test.
  if (!root) root.reset(new FCPanelItemBase(m_pHost));
  return root;
}

_LIST_TEMPLATE* FCPanelListModel::RegisterTemplate(const CString& xml, const int* columnIds, int count,
                                                   bool takeDefaults, bool* created) {
  if (created) *created = false;
  const auto found = m_templates.find(xml);
  // The whole text is the key, so one extra space makes a second template. For a known text the
  // column ids and takeDefaults of this call are ignored.
  if (found != m_templates.end()) return found->second.get();
  std::unique_ptr<_LIST_TEMPLATE> made(new _LIST_TEMPLATE);
  if (columnIds && count > 0) made->columnIds.assign(columnIds, columnIds + count);
  made->pRoot = LoadRoot(xml);
  // Taken before any row's data has touched the tree, so these are the values from the text
  // itself.
  if (takeDefaults) made->pRoot->GetAttributes(&made->defaultProperties);
  _LIST_TEMPLATE* result = made.get();
  m_templates.emplace(xml, std::move(made));
  if (created) *created = true;
  return result;
}

FCListItemRecord* FCPanelListModel::NewRecord(_LIST_TEMPLATE* tmpl) {
  if (!tmpl) return nullptr;
  std::unique_ptr<FCListItemRecord> record(new FCListItemRecord{tmpl, {}, {}, 0});
  FCListItemRecord* result = record.get();
  m_records.emplace(result, std::move(record));
  return result;
}

FCListItemRecord* FCPanelListModel::FindRecord(LPARAM slot) const {
  // The value is only compared as an address and not dereferenced, so a foreign number or a freed
  // record gives null.
  const auto found = m_records.find(reinterpret_cast<const FCListItemRecord*>(slot));
  return found == m_records.end() ? nullptr : found->second.get();
}

void FCPanelListModel::DeleteRecord(FCListItemRecord* record) {
  if (record) m_records.erase(record);
}

void FCPanelListModel::ApplyRecord(FCListItemRecord* record, const RowQuery& query, FCAttributeSet* applied) {
  _LIST_TEMPLATE& tmpl = *record->pTemplate;
  FCAttributeSet defaults;
  defaults.Combine(tmpl.defaultProperties, record->data, FCAttributeSet::kFirstWithoutSecond);
  for (const _bstr_t& name : tmpl.askedProperties) {
    // A property the row's own data names has been left out of the defaults, so the list is not
    // asked for it. With default A, answer B and row data C the tree gets C; without row data B,
    // and without an answer A.
    if (!defaults.Contains(name)) continue;
    _variant_t value;
    if (query(kAskProperty, name, &value)) defaults.Value(name) = value;
  }
  FCAttributeSet properties;
  properties.Combine(defaults, record->data, FCAttributeSet::kUnionFirstWins);
  // RouteMouse needs this set to tell what a message changed.
  if (applied) *applied = properties;
  tmpl.pRoot->SetProperties(properties);

  // Starting from the template's defaults undoes what the previous row left in the shared tree.
  // Answers from the list come next, and the row's own state is written last and wins.
  FCStringSet switches = tmpl.defaultSwitches;
  for (const _bstr_t& name : tmpl.askedSwitches) {
    _variant_t value;
    if (query(kAskSwitch, name, &value)) switches.Set(name, _bstr_t(value));
  }
  for (const auto& entry : record->state.GetEntries()) switches.Set(entry.first, entry.second);
  tmpl.pRoot->ApplyAttributeSet(switches);
}

void FCPanelListModel::RouteMouse(FCListItemRecord* record, const FCAttributeSet& applied, UINT message,
                                  WPARAM wParam, LPARAM lParam, CPoint point, BOOL* result, ItemEventQueue* events) {
  FCPanelItemBase* root = record->pTemplate->pRoot.get();
  BOOL changed = FALSE;
  root->OnMouseMessage(message, wParam, lParam, point, result, &changed, events);
  // The comparison below is against `applied`, so the caller must pass the set ApplyRecord
  // produced for this same row.
  if (!changed) return;
  FCAttributeSet now;
  root->GetAttributes(&now);
  FCAttributeSet differing;
  differing.Combine(now, applied, FCAttributeSet::kChangedInFirst);
  record->data.Combine(differing, record->data, FCAttributeSet::kEitherNotBoth);
}

void FCPanelListModel::SetRecordSwitch(FCListItemRecord* record, const _bstr_t& name, const _bstr_t& value) {
  _LIST_TEMPLATE& tmpl = *record->pTemplate;
  record->state.Set(name, value);
  // The first use of a name on any row saves the tree's present value as the default, which gives
  // rows without the switch their value back. It is saved once, since the tree may later hold
  // another row's value.
  if (tmpl.defaultSwitches.Contains(name)) return;
  _bstr_t current(L"");
  tmpl.pRoot->GetSwitchValue(name, &current);
  tmpl.defaultSwitches.Set(name, current);
}

void FCPanelListModel::DrawRowBackground(CDC* dc, const RECT& rect, int row, bool selected, bool hovered,
                                         const FCController_2BK& fills, const FCController_ColorScheme* scheme) {
  fills.GetRowFill(row, selected, hovered).DrawFill(dc->GetSafeHdc(), rect, scheme);
}

void FCPanelListModel::DrawRowTree(CDC* dc, const RECT& rect, FCPanelItemBase* root) {
  root->SetPos(CPoint(rect.left, rect.top));
  // The row's corner is added to the existing origin, so an offset already in the DC survives.
  // With origin (0, 0) and a row at (0, 40), point (5, 5) lands at (5, 45).
  POINT previous = {0, 0};
  ::GetViewportOrgEx(dc->GetSafeHdc(), &previous);
  ::SetViewportOrgEx(dc->GetSafeHdc(), previous.x + rect.left, previous.y + rect.top, nullptr);
  root->Draw(dc);
  ::SetViewportOrgEx(dc->GetSafeHdc(), previous.x, previous.y, nullptr);
}

LRESULT FCPanelListModel::SendItemEvent(CWnd* list, UINT message, WPARAM wParam, LPARAM lParam,
                                        const ItemEvent& event, int row, int column, BOOL* result) {
  const HWND parent = ::GetParent(list->GetSafeHwnd());
  if (!parent) return 0;
  const int id = list->GetDlgCtrlID();
  // The structure lives on the stack and the send is synchronous, so the parent must copy the
  // event text if it needs it after returning.
  FCListItemEventNotify notify = {};
  notify.hdr.hwndFrom = list->GetSafeHwnd();
  notify.hdr.idFrom = static_cast<UINT_PTR>(id);
  notify.hdr.code = FCListItemEventNotify::kCode;
  notify.message = message;
  notify.wParam = wParam;
  notify.lParam = lParam;
  notify.row = row;
  notify.column = column;
  notify.event = event.event.length() ? static_cast<const wchar_t*>(event.event) : L"";
  notify.result = result;
  return ::SendMessageW(parent, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&notify));
}
