// The skinned list control and list box in visible windows, made by the test control factory
// from their skin elements and filled with the sample skin's row templates (listitem_sample,
// listitem_box): row data over the template defaults and back, the row fills (1, 2, sel, and
// hover with the real pointer), the clicks that select, check and set a switch, the -200
// notification field by field with the WM_SETCURSOR result, records behind LPARAM and item
// data and freed with their rows, row heights, the list box's row-to-row leak, and drawing
// only inside the paint. The two windows are captured by the host script
// (skinned_list_test.py) as screenshots/uikit/skinned_list.png and skinned_listbox.png.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FCCtrlFactory.h"
#include "FCPanelWindowT.h"
#include "FCSkinUIManager.h"
#include "Samples.h"
#include "TestCtrlFactory.h"
#include "TestHelpers.h"
#include "skinned_dialog_ids.h"

using uikittest::PumpMessagesUntil;
using uikittest::TestCanvas;
using uikittest::TestCtrlFactory;
using uikittest::TestElement;
using uikittest::Wide;

namespace {

// The palette of uikit/tests/skingen.py, as 0xRRGGBB.
const unsigned kWhite = 0xFFFFFF;
const unsigned kSafe = 0x2E9E5B, kWarning = 0xE8A33D, kDanger = 0xD93A3A;
// The row fills of the lists' elements (skingen.py's LIST_FILLS).
const unsigned kFillEven = 0xFFFFFF, kFillOdd = 0xF7F9FC, kFillSel = 0xDCE8F8, kFillHover = 0xEEF4FC;

COLORREF Ref(unsigned rgb) { return RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF); }
std::string Decimal(unsigned rgb) { return std::to_string(Ref(rgb)); }

// The skin element of a list as the list dialogs have it: white, the four row fills enabled,
// rows of `height`.
std::string ListElement(const char* height) {
  std::string xml = "<win32_ctrl filltype=\"1\" fillvalue=\"" + Decimal(kWhite) + "\"";
  const struct {
    const char* name;
    unsigned colour;
  } fills[] = {{"1", kFillEven}, {"2", kFillOdd}, {"sel", kFillSel}, {"hover", kFillHover}};
  for (const auto& fill : fills)
    xml += std::string(" item_filltype_") + fill.name + "=\"1\" item_fillvalue_" + fill.name + "=\"" +
           Decimal(fill.colour) + "\"";
  xml += " item_enable_sel=\"1\" item_enable_hover=\"1\"";
  if (height) xml += std::string(" item_height=\"") + height + "\"";
  return xml + "/>";
}

const int kColumnIds[] = {1000, 2000, 3000};
const int kColumnWidths[] = {240, 120, 200};
const int kRows = 200;
const int kRowHeight = 32;
const wchar_t kSampleRow[] = L"<listitem_sample/>";
const wchar_t kBoxRow[] = L"<listitem_box/>";
// Points of a row of listitem_sample (row coordinates): the check box, the level dot, the trust
// glyph of a 200-pixel third column, and a spot of bare background between the columns' items.
const CPoint kCheckBox(20, 16), kLevelDot(256, 16), kTrust(544, 16), kBackground(236, 4);

// One -200 notification as the parent saw it.
struct SeenNotify {
  FCListItemEventNotify record;
  std::wstring event;
  BOOL resultOnEntry;
};

// The skinned dialog that holds one list, built from its skin file (SkinnedList.xml,
// SkinnedListBox.xml of the sample skin: the list is control 1231 of the test control
// factory). It records the list's item notifications and answers them as told.
class ListDialog : public FCPanelWindowT<CDialog> {
 public:
  static const int kListId = 1231;

  explicit ListDialog(const wchar_t* skinFile) : FCPanelWindowT<CDialog>(IDD_SKINNED_TEST) { SetSkinFile(skinFile); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == FCListItemEventNotify::kCode) {
      const auto* notify = reinterpret_cast<const FCListItemEventNotify*>(lParam);
      seen.push_back({*notify, notify->event ? notify->event : L"(null)", notify->result ? *notify->result : -1});
      if (notify->message == WM_SETCURSOR && setCursor && notify->result) *notify->result = TRUE;
      return answer;
    }
    return FCPanelWindowT<CDialog>::WindowProc(message, wParam, lParam);
  }

  std::vector<SeenNotify> seen;
  LRESULT answer = 0;
  bool setCursor = false;
};

// The pixel of a window's client point as 0xRRGGBB, read from its own DC.
unsigned PixelOf(CWnd* wnd, CPoint point) {
  HDC dc = ::GetDC(wnd->GetSafeHwnd());
  const COLORREF colour = ::GetPixel(dc, point.x, point.y);
  ::ReleaseDC(wnd->GetSafeHwnd(), dc);
  return GetRValue(colour) << 16 | GetGValue(colour) << 8 | GetBValue(colour);
}

void Pump(DWORD ms = 50) {
  PumpMessagesUntil([] { return false; }, ms);
}

// Asks the host script to capture the window's rectangle of the screen as `name` once the
// pixel at the window point shows `rgb`, and waits for its answer.
void Screenshot(CWnd* window, const char* name, CPoint point, unsigned rgb) {
  Pump(200);
  CRect rect;
  window->GetWindowRect(&rect);
  std::printf("screenshot %s %d %d %d %d %d %d %06x\n", name, static_cast<int>(rect.left), static_cast<int>(rect.top),
              rect.Width(), rect.Height(), static_cast<int>(rect.left + point.x), static_cast<int>(rect.top + point.y), rgb);
  std::fflush(stdout);
  char line[64];
  if (!std::fgets(line, sizeof line, stdin)) ADD_FAILURE() << "the host script did not answer";
}

std::wstring Name(int row) {
  wchar_t text[32];
  swprintf(text, 32, L"样本文件_%03d.exe", row);
  return text;
}

// Where the sample rows' levels come from: every seventh row a threat, every fifth a risk.
const char* LevelOf(int row) { return row % 7 == 3 ? "threat" : row % 5 == 1 ? "risk" : "safe"; }

// One window with one list for a whole suite (Wine takes a while to take a shown top-level
// window down): a skinned dialog whose skin file holds the list.
template <class List>
class ListSuite : public ::testing::Test {
 protected:
  static void OpenList(const wchar_t* skinFile) {
    ASSERT_TRUE(uikittest::SelectSampleSkin());
    uikittest::InstallTestCtrlFactory();
    s_window = new ListDialog(skinFile);
    ASSERT_TRUE(s_window->Create(IDD_SKINNED_TEST));
    s_window->ShowWindow(SW_SHOW);
    s_list = dynamic_cast<List*>(s_window->GetDlgItem(ListDialog::kListId));
    ASSERT_NE(s_list, nullptr);
  }
  // The list belongs to its item in the dialog's tree.
  static void TearDownTestSuite() {
    s_list = nullptr;
    if (s_window) s_window->DestroyWindow();
    delete s_window;
    s_window = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(s_list, nullptr);
    ::SetCursorPos(0, 0);
    Pump();
    s_window->seen.clear();
    s_window->answer = 0;
    s_window->setCursor = false;
  }

  // Moves the real pointer over the list's client point; whether the list then found the row
  // under it.
  static bool Hover(CPoint point, int row) {
    s_list->ClientToScreen(&point);
    ::SetCursorPos(point.x, point.y);
    return PumpMessagesUntil([row] { return s_list->GetHoverRow() == row; }, 5000);
  }
  // Reflects a WM_DRAWITEM of the row over `rect` into a black canvas (answered TRUE); the
  // canvas pixel at the row's point.
  static unsigned DrawReflected(UINT type, int row, const CRect& rect, CPoint inRow) {
    TestCanvas canvas(rect.right + 1, rect.bottom + 1, 0x000000);
    DRAWITEMSTRUCT draw = {};
    draw.CtlType = type;
    draw.itemID = static_cast<UINT>(row);
    draw.itemAction = ODA_DRAWENTIRE;
    draw.hwndItem = s_list->GetSafeHwnd();
    draw.hDC = canvas.GetDC();
    draw.rcItem = rect;
    LRESULT result = 0;
    EXPECT_TRUE(s_list->OnChildNotify(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw), &result));
    return canvas.Rgb(rect.left + inRow.x, rect.top + inRow.y);
  }
  // Repaints the window and has it captured once the list's client point shows `rgb`.
  static void Capture(const char* name, CPoint probe, unsigned rgb) {
    s_window->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    s_list->ClientToScreen(&probe);
    s_window->ScreenToClient(&probe);
    Screenshot(s_window, name, probe, rgb);
  }

  static ListDialog* s_window;
  static List* s_list;
};

template <class List>
ListDialog* ListSuite<List>::s_window = nullptr;
template <class List>
List* ListSuite<List>::s_list = nullptr;

class SkinnedList : public ListSuite<FCPanelListCtrl> {
 protected:
  static void SetUpTestSuite() {
    OpenList(L"SkinnedList.xml");
    if (!s_list) return;
    const char* headings[] = {"名称", "状态", "详情"};
    for (int column = 0; column < 3; ++column)
      s_list->InsertColumn(column, Wide(headings[column]).c_str(), LVCFMT_LEFT, kColumnWidths[column]);
    s_list->SendMessage(WM_SETREDRAW, FALSE);
    for (int row = 0; row < kRows; ++row) AddRow(row);
    s_list->SendMessage(WM_SETREDRAW, TRUE);
    s_list->Invalidate();
  }

  static void AddRow(int row) {
    const int index = s_list->InsertItem(row, L"FC");
    _LIST_TEMPLATE* tmpl = s_list->RegisterItemTemplate(kSampleRow, kColumnIds, 3);
    FCListItemRecord* record = s_list->NewItemRecord(tmpl);
    s_list->SetItemRecord(index, record);
    record->data.Value(L"name") = _variant_t(Name(row).c_str());
    record->data.Value(L"detail") = _variant_t(Wide(row % 3 ? "C:\\样本\\下载" : "D:\\工具\\备份").c_str());
    const char* level = LevelOf(row);
    if (level[0] == 't') record->data.Value(L"level_color") = _variant_t(static_cast<long>(Ref(kDanger)));
    if (level[0] == 'r') record->data.Value(L"level_color") = _variant_t(static_cast<long>(Ref(kWarning)));
    s_list->SetItemAttribute(index, L"level", Wide(level).c_str());
    if (row % 4 == 2) s_list->SetItemAttribute(index, L"check", L"1");
  }

  // A client point of a row of the list.
  static CPoint At(int row, CPoint inRow) {
    CRect rect;
    s_list->GetItemRect(row, &rect, LVIR_BOUNDS);
    return CPoint(rect.left + inRow.x, rect.top + inRow.y);
  }
  static unsigned Pixel(int row, CPoint inRow) {
    s_list->UpdateWindow();
    return PixelOf(s_list, At(row, inRow));
  }
  static void Send(UINT message, CPoint point, WPARAM wParam = 0) {
    s_list->SendMessage(message, wParam, MAKELPARAM(point.x, point.y));
  }
  static void Click(CPoint point) {
    Send(WM_MOUSEMOVE, point);
    Send(WM_LBUTTONDOWN, point, MK_LBUTTON);
    Send(WM_LBUTTONUP, point);
  }
  static std::wstring Switch(int row, const wchar_t* name) {
    FCListItemRecord* record = s_list->GetItemRecord(row);
    if (!record || !record->state.Contains(name)) return L"(none)";
    return static_cast<const wchar_t*>(record->state.GetEntries().at(name));
  }

};

TEST_F(SkinnedList, KeepsOneRecordPerRowBehindItsLparam) {
  EXPECT_EQ(s_list->GetItemCount(), kRows);
  EXPECT_EQ(s_list->GetRecordCount(), static_cast<size_t>(kRows));
  // One template per exact text: other ids do not change it.
  const int otherIds[] = {7, 8};
  _LIST_TEMPLATE* tmpl = s_list->RegisterItemTemplate(kSampleRow, otherIds, 2);
  EXPECT_EQ(tmpl, s_list->GetItemRecord(0)->pTemplate);
  EXPECT_EQ(tmpl->columnIds, std::vector<int>(kColumnIds, kColumnIds + 3));
  EXPECT_NE(s_list->RegisterItemTemplate(L"<listitem_sample />", kColumnIds, 3), tmpl) << "another text";

  // LPARAM is the record's user data to the list's users.
  EXPECT_EQ(s_list->GetItemData(5), 0u);
  EXPECT_TRUE(s_list->SetItemData(5, 0xC0FFEE));
  EXPECT_EQ(s_list->GetItemData(5), 0xC0FFEEu);
  EXPECT_EQ(s_list->GetItemRecord(5)->userData, 0xC0FFEEu);
  LVITEMW item = {};
  item.mask = LVIF_PARAM | LVIF_TEXT;
  item.iItem = 5;
  wchar_t text[16] = {};
  item.pszText = text;
  item.cchTextMax = 16;
  ASSERT_TRUE(s_list->GetItem(&item));
  EXPECT_EQ(item.lParam, 0xC0FFEE);
  EXPECT_EQ(std::wstring(text), L"FC") << "the other fields are fetched as usual";

  // Rows without a record: inserted plainly, or with an LPARAM of the caller's.
  const int bare = s_list->InsertItem(kRows, L"bare");
  const int foreign = s_list->InsertItem(LVIF_TEXT | LVIF_PARAM, kRows + 1, L"foreign", 0, 0, 0, 0x1234);
  for (int row : {bare, foreign}) {
    LVITEMW probe = {};
    probe.mask = LVIF_PARAM;
    probe.iItem = row;
    EXPECT_FALSE(s_list->SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&probe))) << row;
    EXPECT_FALSE(s_list->SetItemData(row, 1)) << row;
    EXPECT_EQ(s_list->GetItemRecord(row), nullptr) << row;
    s_list->SetItemAttribute(row, L"check", L"1");  // ignored
  }
  EXPECT_EQ(s_list->GetRecordCount(), static_cast<size_t>(kRows));
  EXPECT_TRUE(s_list->DeleteItem(foreign));
  EXPECT_TRUE(s_list->DeleteItem(bare));
  EXPECT_EQ(s_list->GetRecordCount(), static_cast<size_t>(kRows)) << "nothing freed for rows without records";
}

TEST_F(SkinnedList, FreesRecordsWithTheirRows) {
  CRect client;
  s_window->GetClientRect(&client);
  TestElement element(ListElement("32").c_str());
  std::unique_ptr<FCPanelListCtrl> list(dynamic_cast<FCPanelListCtrl*>(GetCtrlFactory()->CreateControl(
      element.Node(), CRect(0, 0, 200, 100), s_window, TestCtrlFactory::kListCtrlType, 77)));
  ASSERT_NE(list, nullptr);
  _LIST_TEMPLATE* tmpl = list->RegisterItemTemplate(kSampleRow, kColumnIds, 3);
  for (int row = 0; row < 5; ++row) list->SetItemRecord(list->InsertItem(row, L"FC"), list->NewItemRecord(tmpl));
  EXPECT_EQ(list->GetRecordCount(), 5u);
  FCListItemRecord* third = list->GetItemRecord(2);
  EXPECT_TRUE(list->DeleteItem(2));
  EXPECT_EQ(list->GetRecordCount(), 4u);
  for (int row = 0; row < list->GetItemCount(); ++row) EXPECT_NE(list->GetItemRecord(row), third);
  EXPECT_FALSE(list->DeleteItem(9)) << "no such row";
  EXPECT_EQ(list->GetRecordCount(), 4u);
  EXPECT_TRUE(list->DeleteAllItems());
  EXPECT_EQ(list->GetRecordCount(), 0u);
  EXPECT_EQ(list->NewItemRecord(nullptr), nullptr);
  EXPECT_EQ(list->GetRecordCount(), 0u);
}

TEST_F(SkinnedList, ShowsRowDataOverTheTemplateDefaultsAndBack) {
  s_list->EnsureVisible(0, FALSE);
  // Rows 0 and 2 are safe (the template's dot), row 1 a risk and row 3 a threat (their data).
  EXPECT_EQ(Pixel(0, kLevelDot), kSafe);
  EXPECT_EQ(Pixel(1, kLevelDot), kWarning);
  EXPECT_EQ(Pixel(2, kLevelDot), kSafe) << "the default comes back after a row with data";
  EXPECT_EQ(Pixel(3, kLevelDot), kDanger);

  FCListItemRecord* record = s_list->GetItemRecord(0);
  record->data.Value(L"level_color") = _variant_t(static_cast<long>(Ref(kDanger)));
  s_list->Invalidate();
  EXPECT_EQ(Pixel(0, kLevelDot), kDanger);
  record->data.Remove(L"level_color");
  s_list->Invalidate();
  EXPECT_EQ(Pixel(0, kLevelDot), kSafe);

  // What the row gives its tree: defaults, then the row's data over them.
  FCAttributeSet applied;
  EXPECT_EQ(s_list->ApplyRowAttributes(3, &applied), s_list->GetItemRecord(3));
  _variant_t colour;
  ASSERT_TRUE(applied.Lookup(L"level_color", &colour));
  EXPECT_EQ(static_cast<long>(colour), static_cast<long>(Ref(kDanger)));
  ASSERT_TRUE(s_list->ApplyRowAttributes(0, &applied));
  ASSERT_TRUE(applied.Lookup(L"level_color", &colour));
  EXPECT_EQ(static_cast<long>(colour), static_cast<long>(Ref(kSafe)));
}

TEST_F(SkinnedList, TakesADerivedListsAnswersBetweenDefaultsAndRowData) {
  // A list that answers the asked property "level_color" and the asked switch "level".
  class AskingList : public FCPanelListCtrl {
   public:
    void QueryItemAttribute(int row, int kind, const _bstr_t& name, VARIANT* value, BOOL* handled) override {
      asked.push_back(std::to_wstring(row) + L":" + std::to_wstring(kind) + L":" + static_cast<const wchar_t*>(name));
      _variant_t answer = kind == 1 ? _variant_t(static_cast<long>(Ref(kWarning))) : _variant_t(L"risk");
      *value = answer.Detach();
      *handled = TRUE;
    }
    std::vector<std::wstring> asked;
  } list;
  ASSERT_TRUE(list.Create(TestCtrlFactory::kListCtrlStyle, CRect(0, 0, 300, 100), s_window, 79));
  list.InsertColumn(0, L"a", LVCFMT_LEFT, 100);
  _LIST_TEMPLATE* tmpl = list.RegisterItemTemplate(kSampleRow, kColumnIds, 3);
  tmpl->askedProperties = {L"level_color", L"not_a_default"};
  tmpl->askedSwitches = {L"level"};
  for (int row = 0; row < 2; ++row) list.SetItemRecord(list.InsertItem(row, L"FC"), list.NewItemRecord(tmpl));
  list.GetItemRecord(1)->data.Value(L"level_color") = _variant_t(static_cast<long>(Ref(kDanger)));
  list.GetItemRecord(1)->state.Set(L"level", L"threat");

  FCAttributeSet applied;
  _variant_t colour;
  list.ApplyRowAttributes(0, &applied);
  ASSERT_TRUE(applied.Lookup(L"level_color", &colour));
  EXPECT_EQ(static_cast<long>(colour), static_cast<long>(Ref(kWarning))) << "the answer over the default";
  EXPECT_EQ(list.asked, (std::vector<std::wstring>{L"0:1:level_color", L"0:0:level"}))
      << "only the asked names the defaults hold are asked as properties";
  _bstr_t level;
  ASSERT_TRUE(tmpl->pRoot->GetSwitchValue(L"level", &level));
  EXPECT_EQ(std::wstring(level), L"risk");

  list.asked.clear();
  list.ApplyRowAttributes(1, &applied);
  ASSERT_TRUE(applied.Lookup(L"level_color", &colour));
  EXPECT_EQ(static_cast<long>(colour), static_cast<long>(Ref(kDanger))) << "the row's data over the answer";
  EXPECT_EQ(list.asked, std::vector<std::wstring>{L"1:0:level"}) << "a name of the row's data is not asked";
  ASSERT_TRUE(tmpl->pRoot->GetSwitchValue(L"level", &level));
  EXPECT_EQ(std::wstring(level), L"threat") << "the row's state over the answer";
  list.DestroyWindow();
}

TEST_F(SkinnedList, PaintsTheRowFillsAndFollowsThePointer) {
  s_list->EnsureVisible(0, FALSE);
  s_list->SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(Pixel(0, kBackground), kFillEven);
  EXPECT_EQ(Pixel(1, kBackground), kFillOdd);
  s_list->SetItemState(4, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(Pixel(4, kBackground), kFillSel);

  // Hover with the real pointer: row 6, then the selected row 4 (the sel fill wins), then away.
  ASSERT_TRUE(Hover(At(6, kBackground), 6)) << s_list->GetHoverRow();
  EXPECT_EQ(Pixel(6, kBackground), kFillHover);
  ASSERT_TRUE(Hover(At(4, kBackground), 4));
  EXPECT_EQ(Pixel(4, kBackground), kFillSel);
  EXPECT_EQ(Pixel(6, kBackground), kFillEven) << "the row left is repainted";
  ::SetCursorPos(0, 0);
  ASSERT_TRUE(PumpMessagesUntil([] { return s_list->GetHoverRow() == -1; }, 5000)) << "the mouse left";
  s_list->SetItemState(4, 0, LVIS_SELECTED);
}

TEST_F(SkinnedList, ActsOnSelectCheckAndNameValueClicks) {
  s_list->EnsureVisible(0, FALSE);
  s_list->SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  // "select": the row alone, its switch set, the row selected before cleared.
  Click(At(8, kBackground));
  EXPECT_EQ(s_list->GetNextItem(-1, LVNI_SELECTED), 8);
  EXPECT_EQ(Switch(8, L"select"), L"1");
  Click(At(10, kBackground));
  EXPECT_EQ(s_list->GetNextItem(-1, LVNI_SELECTED), 10);
  EXPECT_EQ(s_list->GetNextItem(10, LVNI_SELECTED), -1);
  EXPECT_EQ(Switch(8, L"select"), L"0");
  EXPECT_EQ(Switch(10, L"select"), L"1");

  // "check" from the check box (the row is selected as well: the root raises "select").
  EXPECT_EQ(Switch(9, L"check"), L"(none)");
  Click(At(9, kCheckBox));
  EXPECT_EQ(Switch(9, L"check"), L"1");
  EXPECT_GT(s_list->GetCheck(9), 0);
  Click(At(9, kCheckBox));
  EXPECT_EQ(Switch(9, L"check"), L"0");
  EXPECT_EQ(s_list->GetCheck(9), 0);

  // "level:safe" from the trust glyph of a threat row.
  EXPECT_EQ(Switch(10, L"level"), L"threat");
  Click(At(10, kTrust));
  EXPECT_EQ(Switch(10, L"level"), L"safe");
  s_list->SetItemAttribute(10, L"level", L"threat");
  s_list->SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
}

TEST_F(SkinnedList, NotifiesItsParentOfEveryEventWithTheCursorResult) {
  s_list->EnsureVisible(0, FALSE);
  const CPoint trust = At(3, kTrust);
  Send(WM_MOUSEMOVE, trust);
  s_window->seen.clear();
  Send(WM_LBUTTONDOWN, trust, MK_LBUTTON);
  // The root's "select" first, then the glyph's "level:safe".
  ASSERT_EQ(s_window->seen.size(), 2u);
  const SeenNotify& first = s_window->seen[0];
  EXPECT_EQ(first.record.hdr.hwndFrom, s_list->GetSafeHwnd());
  EXPECT_EQ(first.record.hdr.idFrom, static_cast<UINT_PTR>(ListDialog::kListId));
  EXPECT_EQ(first.record.hdr.code, 0xFFFFFF38u);
  EXPECT_EQ(first.record.message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(first.record.wParam, static_cast<WPARAM>(MK_LBUTTON));
  EXPECT_EQ(first.record.lParam, MAKELPARAM(trust.x, trust.y));
  EXPECT_EQ(first.record.row, 3);
  EXPECT_EQ(first.record.column, 2);
  EXPECT_EQ(first.event, L"select");
  EXPECT_EQ(first.resultOnEntry, 0);
  EXPECT_EQ(s_window->seen[1].event, L"level:safe");
  EXPECT_EQ(s_window->seen[1].record.column, 2);
  Send(WM_LBUTTONUP, trust);
  s_list->SetItemAttribute(3, L"level", L"threat");
  static_assert(sizeof(FCListItemEventNotify) == 40, "ten 32-bit fields");

  // WM_SETCURSOR: the hand over the glyph (an item handled it); elsewhere the parent decides.
  const HCURSOR wait = ::LoadCursorW(nullptr, IDC_WAIT), hand = ::LoadCursorW(nullptr, IDC_HAND);
  const LPARAM hit = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
  const WPARAM self = reinterpret_cast<WPARAM>(s_list->GetSafeHwnd());
  EXPECT_TRUE(s_list->SendMessage(WM_SETCURSOR, self, hit));
  EXPECT_EQ(::GetCursor(), hand);
  const CPoint bare = At(3, kBackground);
  Send(WM_MOUSEMOVE, bare);
  s_window->seen.clear();
  s_window->setCursor = true;
  ::SetCursor(wait);
  EXPECT_TRUE(s_list->SendMessage(WM_SETCURSOR, self, hit));
  EXPECT_EQ(::GetCursor(), wait) << "the parent set the result: the list view's default did not run";
  ASSERT_FALSE(s_window->seen.empty());
  EXPECT_EQ(s_window->seen[0].record.message, static_cast<UINT>(WM_SETCURSOR));
  EXPECT_EQ(s_window->seen[0].record.lParam, hit);
  EXPECT_EQ(s_window->seen[0].resultOnEntry, 0);
  s_window->setCursor = false;
  ::SetCursor(wait);
  s_list->SendMessage(WM_SETCURSOR, self, hit);
  EXPECT_NE(::GetCursor(), wait) << "nobody set it: the list view's default set its cursor";
}

TEST_F(SkinnedList, ToggledPropertiesLeaveTheRowDataAgain) {
  if (!GetPanelItemFactory()->HasCreator(L"panel_3state")) GTEST_SKIP() << "no three-state item in this build";
  s_list->EnsureVisible(0, FALSE);
  FCListItemRecord* record = s_list->GetItemRecord(5);
  ASSERT_FALSE(record->data.Contains(L"tristate"));
  const CPoint box = At(5, kCheckBox);
  Send(WM_MOUSEMOVE, box);  // hover: tristate 1, a value the row did not hold
  EXPECT_TRUE(record->data.Contains(L"tristate"));
  Send(WM_LBUTTONDOWN, box, MK_LBUTTON);  // pressed: changed again, so the row's entry goes
  EXPECT_FALSE(record->data.Contains(L"tristate"));
  Send(WM_LBUTTONUP, box);
  Send(WM_MOUSEMOVE, At(5, kBackground));
  s_list->SetItemAttribute(5, L"check", L"0");
}

TEST_F(SkinnedList, MeasuresItsRowsFromTheSkin) {
  CRect rect;
  ASSERT_TRUE(s_list->GetItemRect(0, &rect, LVIR_BOUNDS));
  EXPECT_EQ(rect.Height(), kRowHeight);
  EXPECT_EQ(s_list->GetItemHeightSetting(), kRowHeight);

  // A new "item_height" is measured again at once; none leaves the list view's own height.
  TestElement taller(ListElement("40").c_str());
  std::unique_ptr<FCPanelListCtrl> list(dynamic_cast<FCPanelListCtrl*>(GetCtrlFactory()->CreateControl(
      TestElement(ListElement(nullptr).c_str()).Node(), CRect(0, 0, 300, 200), s_window,
      TestCtrlFactory::kListCtrlType, 78)));
  ASSERT_NE(list, nullptr);
  list->InsertColumn(0, L"a", LVCFMT_LEFT, 100);
  list->InsertItem(0, L"FC");
  EXPECT_EQ(list->GetItemHeightSetting(), 0);
  ASSERT_TRUE(list->GetItemRect(0, &rect, LVIR_BOUNDS));
  EXPECT_GT(rect.Height(), 0) << "the system's height";
  FCOwnerDrawWndBaseImpl::SendReloadAttribute(list.get(), taller.Node());
  EXPECT_EQ(list->GetItemHeightSetting(), 40);
  ASSERT_TRUE(list->GetItemRect(0, &rect, LVIR_BOUNDS));
  EXPECT_EQ(rect.Height(), 40);
}

TEST_F(SkinnedList, LaysItsColumnItemsOutAgainWhenAColumnChanges) {
  FCPanelItemBase* root = s_list->GetItemRecord(0)->pTemplate->pRoot.get();
  FCPanelItemBase* level = root->FindItemById(2000);
  FCPanelItemBase* detail = root->FindItemById(3000);
  ASSERT_NE(level, nullptr);
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(level->GetX(), 240);
  EXPECT_EQ(level->GetWidth(), 120);
  EXPECT_EQ(root->GetWidth(), 560);
  // The header tells the list (HDN_ITEMCHANGED), which lays every template out again.
  s_list->SetColumnWidth(0, 280);
  EXPECT_EQ(level->GetX(), 280);
  EXPECT_EQ(detail->GetX(), 400);
  EXPECT_EQ(root->GetWidth(), 600);
  EXPECT_EQ(Pixel(3, CPoint(kLevelDot.x + 40, kLevelDot.y)), kDanger) << "the dot moved with its column";
  s_list->SetColumnWidth(0, kColumnWidths[0]);
  EXPECT_EQ(level->GetX(), 240);
}

TEST_F(SkinnedList, DrawsOnlyRowsInsideThePaintRegion) {
  s_list->EnsureVisible(0, FALSE);
  s_list->UpdateWindow();
  CRect row0, row5;
  s_list->GetItemRect(0, &row0, LVIR_BOUNDS);
  s_list->GetItemRect(5, &row5, LVIR_BOUNDS);
  s_list->InvalidateRect(&row0, FALSE);
  s_list->UpdateWindow();  // the last paint's region: row 0 only
  EXPECT_EQ(DrawReflected(ODT_LISTVIEW, 0, row0, kBackground), kFillEven);
  EXPECT_EQ(DrawReflected(ODT_LISTVIEW, 5, row5, kBackground), 0u) << "outside the paint: nothing drawn";
}

TEST_F(SkinnedList, LooksFinished) {
  s_list->EnsureVisible(0, FALSE);
  s_list->SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  s_list->SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  s_list->SetItemSelectAttribute(2, TRUE);
  ASSERT_TRUE(Hover(At(5, kBackground), 5));
  Capture("uikit/skinned_list.png", At(3, kLevelDot), kDanger);
}

// --- the list box ------------------------------------------------------------------------------

class SkinnedListBox : public ListSuite<FCPanelListBox> {
 protected:
  static void SetUpTestSuite() {
    OpenList(L"SkinnedListBox.xml");
    if (!s_list) return;
    const char* names[] = {"安全卫士 9.0", "杀毒软件 2012", "网络防火墙", "系统清理工具", "文件粉碎机"};
    const char* details[] = {"C:\\Program Files\\卫士", "C:\\Program Files\\杀毒", "C:\\Program Files\\防火墙",
                             "D:\\工具\\清理", "D:\\工具\\粉碎"};
    for (int row = 0; row < 5; ++row) {
      ASSERT_EQ(s_list->InsertItem(-1, L"", kBoxRow), row);
      FCListItemRecord* record = s_list->GetItemRecord(row);
      ASSERT_NE(record, nullptr);
      record->data.Value(L"name") = _variant_t(Wide(names[row]).c_str());
      record->data.Value(L"detail") = _variant_t(Wide(details[row]).c_str());
    }
    // Row 1 sets the dot's colour; row 2, of the same template, names none.
    s_list->GetItemRecord(1)->data.Value(L"level_color") = _variant_t(static_cast<long>(Ref(kWarning)));
    // A row of the list control's template, of another height.
    ASSERT_EQ(s_list->InsertItem(-1, L"", kSampleRow), 5);
    s_list->GetItemRecord(5)->data.Value(L"name") = _variant_t(Wide("其他：浏览器插件").c_str());
  }
  static CPoint At(int row, CPoint inRow) {
    CRect rect;
    s_list->GetItemRect(row, &rect);
    return CPoint(rect.left + inRow.x, rect.top + inRow.y);
  }
};

// The box template's dot.
const CPoint kBoxDot(20, 24);

TEST_F(SkinnedListBox, TakesEachRowsHeightFromItsTemplate) {
  EXPECT_EQ(s_list->GetStyle() & FCPanelListBox::kAddedStyle, static_cast<DWORD>(FCPanelListBox::kAddedStyle));
  EXPECT_EQ(s_list->GetItemHeight(0), 48);
  EXPECT_EQ(s_list->GetItemHeight(5), kRowHeight);
  EXPECT_EQ(s_list->GetRecordCount(), 6u);

  // The list box refuses heights above 255: such a row keeps the height of a row without one.
  const int plain = s_list->AddString(L"");
  const int highest = s_list->InsertItem(-1, L"", L"<panel width=\"100\" height=\"255\"/>");
  const int tall = s_list->InsertItem(-1, L"", L"<panel width=\"100\" height=\"300\"/>");
  EXPECT_EQ(s_list->GetItemHeight(highest), 255);
  EXPECT_EQ(s_list->GetItemHeight(tall), s_list->GetItemHeight(plain));
  EXPECT_LT(s_list->GetItemHeight(tall), 255);

  // A root that keeps its width (resize_x_mode 1) widens the horizontal extent; a narrower one
  // or one that follows the list leaves it.
  const int extent = s_list->GetHorizontalExtent();
  s_list->InsertItem(-1, L"", L"<panel width=\"900\" height=\"20\" resize_x_mode=\"0\"/>");
  EXPECT_EQ(s_list->GetHorizontalExtent(), extent);
  s_list->InsertItem(-1, L"", L"<panel width=\"900\" height=\"20\" resize_x_mode=\"1\"/>");
  EXPECT_EQ(s_list->GetHorizontalExtent(), 900);
  s_list->InsertItem(-1, L"", L"<panel width=\"50\" height=\"20\" resize_x_mode=\"1\"/>");
  EXPECT_EQ(s_list->GetHorizontalExtent(), 900);
  s_list->SetHorizontalExtent(0);

  // Rows without a record: LB_ERR from LB_GETITEMDATA (the list box itself holds the text
  // pointer there, as it has no strings), ignored attributes; deleting them frees nothing.
  EXPECT_EQ(s_list->SendMessage(LB_GETITEMDATA, plain), LB_ERR);
  EXPECT_EQ(s_list->SendMessage(LB_SETITEMDATA, plain, 5), LB_ERR);
  s_list->SetItemAttribute(plain, "uninst", "1");
  EXPECT_EQ(s_list->SendMessage(LB_GETITEMDATA, 0), 0);
  EXPECT_EQ(s_list->SendMessage(LB_SETITEMDATA, 0, 0x5150), 1);
  EXPECT_EQ(s_list->GetItemData(0), 0x5150u);
  const size_t records = s_list->GetRecordCount();
  while (s_list->GetCount() > 6) s_list->DeleteString(static_cast<UINT>(s_list->GetCount() - 1));
  EXPECT_EQ(s_list->GetRecordCount(), records - 5) << "the five template rows' records freed";
  EXPECT_EQ(s_list->DeleteString(99), LB_ERR);
}

TEST_F(SkinnedListBox, LeaksAPropertyFromRowToRowThroughTheSharedTree) {
  // Rows draw from the top: row 1 sets the warning colour, rows 2 and 4 name none.
  s_list->GetItemRecord(3)->data.Value(L"level_color") = _variant_t(static_cast<long>(Ref(kDanger)));
  s_list->Invalidate();
  s_list->UpdateWindow();
  EXPECT_EQ(PixelOf(s_list, At(1, kBoxDot)), kWarning);
  EXPECT_EQ(PixelOf(s_list, At(2, kBoxDot)), kWarning) << "row 2 names no colour: row 1's stays";
  EXPECT_EQ(PixelOf(s_list, At(3, kBoxDot)), kDanger);
  EXPECT_EQ(PixelOf(s_list, At(4, kBoxDot)), kDanger);
  s_list->Invalidate();
  s_list->UpdateWindow();
  EXPECT_EQ(PixelOf(s_list, At(0, kBoxDot)), kDanger) << "row 0 shows what the last row drawn left";
  s_list->GetItemRecord(3)->data.Remove(L"level_color");
}

TEST_F(SkinnedListBox, SendsItsRowsEventsWithColumnZero) {
  const CPoint point = At(2, CPoint(200, 10));
  s_list->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
  EXPECT_EQ(s_list->GetHoverRow(), 2);
  s_window->seen.clear();
  s_list->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
  s_list->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
  ASSERT_EQ(s_window->seen.size(), 2u) << "the root's select, on both messages";
  EXPECT_EQ(s_window->seen[0].record.message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(s_window->seen[0].record.row, 2);
  EXPECT_EQ(s_window->seen[0].record.column, 0);
  EXPECT_EQ(s_window->seen[0].event, L"select");
  EXPECT_EQ(s_window->seen[1].record.message, static_cast<UINT>(WM_LBUTTONUP));
  EXPECT_FALSE(s_list->GetItemRecord(2)->state.Contains(L"select")) << "the list box acts on no event";
  s_list->SetItemAttribute(2, "uninst", "1");
  EXPECT_TRUE(s_list->GetItemRecord(2)->state.Contains(L"uninst"));
}

TEST_F(SkinnedListBox, DrawsOnlyDuringItsOwnPaint) {
  CRect rect;
  s_list->GetItemRect(0, &rect);
  EXPECT_EQ(DrawReflected(ODT_LISTBOX, 0, rect, CPoint(200, 2)), 0u) << "not its paint's DC";
}

TEST_F(SkinnedListBox, LooksFinished) {
  s_list->SetCurSel(3);
  s_list->Invalidate();
  ASSERT_TRUE(Hover(At(1, CPoint(200, 4)), 1));
  Capture("uikit/skinned_listbox.png", At(1, kBoxDot), kWarning);
}

}  // namespace
