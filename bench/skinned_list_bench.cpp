// The skinned list against a plain report list view, in one visible window of the session's
// display: 10,000 rows inserted into each with WM_SETREDRAW off (a visible list view repaints
// at every insert otherwise), then every page painted once (LVM_ENSUREVISIBLE of the page's last
// row and UpdateWindow). Both have the same three columns and 32-pixel rows; the plain one shows
// the row's name, level and folder as texts in the skin's font, ours the sample skin's
// listitem_sample template with the same values. Prints the insert time per row of each, the
// paint times and, within them, each list's own WM_PAINT handling (ours also its rows' drawing).
//   uikit_skinned_list_bench.exe SAMPLES_ROOT     (the folder holding skin\ and custom\)
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "FCOwnerDrawWndBase.h"
#include "FCPanelListCtrl.h"
#include "FCSkinUIManager.h"
#include "Samples.h"
#include "TestHelpers.h"

namespace {

const int kRows = 10000;
const int kRowHeight = 32;
const int kColumnWidths[] = {240, 120, 200};
const int kColumnIds[] = {1000, 2000, 3000};
const DWORD kSkinnedStyle = 0x56000401;  // as the program's control factory creates "listctrl"
const DWORD kPlainStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | LVS_REPORT;
const wchar_t* const kLevels[] = {L"safe", L"risk", L"threat"};
const wchar_t* const kLevelTexts[] = {L"\x5b89\x5168", L"\x53ef\x7591", L"\x5a01\x80c1"};  // 安全 可疑 威胁

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  ::QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

std::wstring Name(int row) { return L"sample_" + std::to_wstring(row) + L".exe"; }
const wchar_t kFolder[] = L"C:\\Program Files\\Samples\\Downloads";

void Pump() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

void AddColumns(CListCtrl* list) {
  const wchar_t* headings[] = {L"Name", L"State", L"Folder"};
  for (int column = 0; column < 3; ++column) list->InsertColumn(column, headings[column], LVCFMT_LEFT, kColumnWidths[column]);
}

struct Timing {
  double insertMs;
  double paintMs;
  int pages;
  double paintMessagesMs;  // the list's own WM_PAINT handling within the paint time
  double rowsMs;           // ours: the rows' own drawing (backgrounds and templates) within that
};

// A list timing its own WM_PAINT handling; the rest of a page's paint time is the scrolling and
// the screen's update, which both lists share.
template <class List>
class PaintTimed : public List {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_PAINT) return List::WindowProc(message, wParam, lParam);
    const double start = Now();
    const LRESULT result = List::WindowProc(message, wParam, lParam);
    paintMessagesMs += Now() - start;
    return result;
  }
  double paintMessagesMs = 0;
};

// The skinned list, timing its rows' drawing too.
class TimedList : public PaintTimed<FCPanelListCtrl> {
 public:
  void DrawItem(LPDRAWITEMSTRUCT draw) override {
    const double start = Now();
    FCPanelListCtrl::DrawItem(draw);
    rowsMs += Now() - start;
  }
  double rowsMs = 0;
};

// Every page once, from the top.
void PaintPages(CListCtrl* list, Timing* timing) {
  list->EnsureVisible(0, FALSE);
  list->UpdateWindow();
  const int perPage = list->GetCountPerPage() > 0 ? list->GetCountPerPage() : 1;
  const double start = Now();
  timing->pages = 0;
  for (int last = perPage - 1;; last += perPage) {
    list->EnsureVisible(last < kRows ? last : kRows - 1, FALSE);
    list->UpdateWindow();
    ++timing->pages;
    if (last >= kRows - 1) break;
  }
  timing->paintMs = Now() - start;
  Pump();
}

Timing RunSkinned(CWnd* host, const RECT& rect) {
  Timing timing = {};
  TimedList list;
  list.Create(kSkinnedStyle, rect, host, 100);
  list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  uikittest::TestElement element(
      "<win32_ctrl filltype=\"1\" fillvalue=\"16777215\" item_filltype_1=\"1\" item_fillvalue_1=\"16777215\" "
      "item_filltype_2=\"1\" item_fillvalue_2=\"16579063\" item_filltype_sel=\"1\" item_fillvalue_sel=\"16312540\" "
      "item_enable_sel=\"1\" item_height=\"32\"/>");
  FCOwnerDrawWndBaseImpl::SendReloadAttribute(&list, element.Node());
  AddColumns(&list);
  list.SendMessage(WM_SETREDRAW, FALSE);
  const double start = Now();
  for (int row = 0; row < kRows; ++row) {
    const int index = list.InsertItem(row, L"FC");
    _LIST_TEMPLATE* tmpl = list.RegisterItemTemplate(L"<listitem_sample/>", kColumnIds, 3);
    FCListItemRecord* record = list.NewItemRecord(tmpl);
    list.SetItemRecord(index, record);
    record->data.Value(L"name") = _variant_t(Name(row).c_str());
    record->data.Value(L"detail") = _variant_t(kFolder);
    record->state.Set(L"level", kLevels[row % 3]);
  }
  timing.insertMs = Now() - start;
  list.SendMessage(WM_SETREDRAW, TRUE);
  list.Invalidate();
  list.UpdateWindow();
  list.rowsMs = list.paintMessagesMs = 0;
  PaintPages(&list, &timing);
  timing.rowsMs = list.rowsMs;
  timing.paintMessagesMs = list.paintMessagesMs;
  return timing;
}

Timing RunPlain(CWnd* host, const RECT& rect) {
  Timing timing = {};
  PaintTimed<CListCtrl> list;
  list.Create(kPlainStyle, rect, host, 101);
  list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  // The row height of a plain report list: a small image list as high as the rows.
  HIMAGELIST images = ImageList_Create(1, kRowHeight, ILC_COLOR24, 1, 1);
  list.SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
  // The texts in the font the skin's rows use.
  list.SetFont(GetSkinUIManager()->GetFontCache().GetDefaultFont());
  AddColumns(&list);
  list.SendMessage(WM_SETREDRAW, FALSE);
  const double start = Now();
  for (int row = 0; row < kRows; ++row) {
    const int index = list.InsertItem(row, Name(row).c_str());
    list.SetItemText(index, 1, kLevelTexts[row % 3]);
    list.SetItemText(index, 2, kFolder);
  }
  timing.insertMs = Now() - start;
  list.SendMessage(WM_SETREDRAW, TRUE);
  list.Invalidate();
  list.paintMessagesMs = 0;
  PaintPages(&list, &timing);
  timing.paintMessagesMs = list.paintMessagesMs;
  list.DestroyWindow();
  ImageList_Destroy(images);
  return timing;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: uikit_skinned_list_bench SAMPLES_ROOT\n");
    return 2;
  }
  uikittest::UseSkinFolders(argv[1]);
  if (!SelectSkin(L"Default", 2052)) {
    std::fprintf(stderr, "the sample skin did not load\n");
    return 1;
  }
  CWnd host;
  if (!host.CreateEx(0, nullptr, L"bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 20, 20, 600, 480, nullptr, nullptr)) {
    std::fprintf(stderr, "no window\n");
    return 1;
  }
  const RECT rect = {0, 0, 600, 480};
  const Timing plain = RunPlain(&host, rect);
  const Timing ours = RunSkinned(&host, rect);
  host.DestroyWindow();
  std::printf("rows: %d, pages: %d (plain) %d (ours)\n", kRows, plain.pages, ours.pages);
  std::printf("plain_insert_us_per_row: %.1f\n", plain.insertMs * 1000.0 / kRows);
  std::printf("ours_insert_us_per_row: %.1f\n", ours.insertMs * 1000.0 / kRows);
  std::printf("plain_paint_ms: %.1f (of which its WM_PAINT: %.1f)\n", plain.paintMs, plain.paintMessagesMs);
  std::printf("ours_paint_ms: %.1f (of which its WM_PAINT: %.1f, the rows' own drawing in it: %.1f)\n", ours.paintMs,
              ours.paintMessagesMs, ours.rowsMs);
  std::printf("ratio: %.2f\n", plain.paintMs / ours.paintMs);
  return 0;
}
