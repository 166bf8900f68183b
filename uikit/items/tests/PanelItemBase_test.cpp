// The panel item base in a real (hidden) host window: its attributes and property table,
// layout and sizing, searches, hit tests and coordinates, the window-shape mask, mouse routing
// with events, cursors and "url:" events, tooltips and clones.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FCPanelItemBase.h"
#include "TestHelpers.h"

using uikittest::ExplorerCall;
using uikittest::RecordingShell;
using uikittest::TestElement;

namespace {

// A composite as the item tree has them: it owns its children, lays them out inside itself,
// routes messages to itself and then to its shown children, and collects its subtree.
class TestComposite : public FCPanelItemBase {
 public:
  explicit TestComposite(CWnd* host) : FCPanelItemBase(host) {}

  // Makes a child on the composite's own host and returns a borrowed pointer, valid as long as the
  // composite lives. The template argument picks the child's type: a leaf by default, or
  // TestComposite to nest a further level.
  template <class Item = FCPanelItemBase>
  Item* Add(const char* xml) {
    m_children.emplace_back(new Item(m_pHostWnd));
    Item* child = static_cast<Item*>(m_children.back().get());
    // The parent is set before the attributes load, the order the real composites keep too.
    child->SetParentItem(this);
    TestElement element(xml);
    child->LoadBaseAttributes(element.Node());
    return child;
  }

  void CollectItems(FCPanelItemList* items) override {
    // The item puts itself on the list before its children, which gives the depth-first order that
    // the searches by id depend on.
    FCPanelItemBase::CollectItems(items);
    for (const auto& child : m_children) child->CollectItems(items);
  }
  void Layout(int newParentWidth, int newParentHeight, int oldParentWidth, int oldParentHeight) override {
    // LayoutSelf overwrites m_nWidth and m_nHeight, so the old size is saved first. The children
    // need both sizes: a panel going from 100 to 150 has to tell them that 50 pixels were added.
    const int width = m_nWidth, height = m_nHeight;
    LayoutSelf(newParentWidth, newParentHeight, oldParentWidth, oldParentHeight);
    for (const auto& child : m_children) child->Layout(m_nWidth, m_nHeight, width, height);
  }
  void OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam, CPoint point, BOOL* handled, BOOL* changed,
                      ItemEventQueue* events) override {
    // The composite takes the message before its children, so its own event is queued first. The
    // same handled flag is passed on down, which lets one item stop those after it.
    FCPanelItemBase::OnMouseMessage(message, wParam, lParam, point, handled, changed, events);
    for (const auto& child : m_children)
      if (child->GetShow()) child->OnMouseMessage(message, wParam, lParam, point, handled, changed, events);
  }
  // Notes the call as "name=value" instead of acting on it, so that a test can compare both the
  // values and their order.
  void SetSwitchValue(const _bstr_t& name, const _bstr_t& value) override {
    switches.push_back(std::wstring(name) + L"=" + std::wstring(value));
  }

  std::vector<std::wstring> switches;

 private:
  // Owns the children; the raw pointers that Add hands out end with this vector.
  std::vector<std::unique_ptr<FCPanelItemBase>> m_children;
};

class PanelItemBase : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without WS_VISIBLE the popup stays hidden, yet it gives the items a genuine window handle.
    // The items of a test are its locals, so they are gone before TearDown destroys the window.
    ASSERT_TRUE(m_host.CreateEx(0, L"STATIC", L"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
  }
  void TearDown() override { m_host.DestroyWindow(); }

  // Whether the host has anything to paint, which it then forgets.
  bool TakeUpdate() {
    RECT update;
    const bool pending = ::GetUpdateRect(m_host.GetSafeHwnd(), &update, FALSE) != FALSE;
    // Validating the whole client area empties the update region, so that the next call reports
    // just what was invalidated since this one.
    m_host.ValidateRect(nullptr);
    return pending;
  }

  // The events a message at the point queues on the tree.
  std::vector<std::wstring> Route(FCPanelItemBase* root, UINT message, CPoint point, BOOL* handled) {
    // The changed flag is needed for the call but is not handed back. The handled flag belongs to
    // the caller: its value on entry matters as much as the one on return.
    BOOL changed = FALSE;
    ItemEventQueue events;
    root->OnMouseMessage(message, 0, 0, point, handled, &changed, &events);
    std::vector<std::wstring> texts;
    // Event and id are joined into one text, such as "open#2", so that a whole queue compares with
    // a plain list.
    for (const ItemEvent& event : events) texts.push_back(std::wstring(event.event) + L"#" + std::to_wstring(event.id));
    return texts;
  }

  CWnd m_host;
};

// The order is tied to the first test: indexes 0 to 9 are numbers and line up with its table, 11
// (cursor) is a number too, and 10 and 12 are strings.
const wchar_t* const kBaseNames[] = {L"x",    L"y",  L"width", L"height", L"position_x_mode", L"position_y_mode",
                                     L"resize_x_mode", L"resize_y_mode", L"show", L"id", L"event", L"cursor",
                                     L"tooltip"};

}  // namespace

TEST_F(PanelItemBase, LoadsResetsAndReadsItsThirteenProperties) {
  FCPanelItemBase item(&m_host);
  TestElement element(
      "<e x=\"4\" y=\"5\" width=\"60\" height=\"20\" position_x_mode=\"0\" position_y_mode=\"2\" resize_x_mode=\"0\" "
      "resize_y_mode=\"3\" show=\"0\" id=\"1001\" event=\"scan\" cursor=\"1\" tooltip=\"\xE6\x89\xAB\xE6\x8F\x8F\"/>");
  item.LoadBaseAttributes(element.Node());
  // Holds the values for indexes 0 to 9 of kBaseNames. Index 11, the cursor, is compared with a
  // literal 1 instead, so the table is not read past its end.
  const int numbers[] = {4, 5, 60, 20, 0, 2, 0, 3, 0, 1001};
  for (int i = 0; i < 13; ++i) {
    // Starts as a string, so a getter that returned TRUE without writing a number would fail the
    // VT_I4 check.
    _variant_t value(L"old");
    ASSERT_TRUE(item.GetProperty(kBaseNames[i], &value)) << i;
    if (i < 10 || i == 11) {
      EXPECT_EQ(V_VT(&value), VT_I4) << i;
      EXPECT_EQ(V_I4(&value), i < 10 ? numbers[i] : 1) << i;
    } else {
      EXPECT_EQ(V_VT(&value), VT_BSTR) << i;
    }
  }
  EXPECT_EQ(std::wstring(item.GetEvent()), L"scan");
  // The attribute was given as UTF-8 bytes and comes back as two wide characters, so loading
  // converts the text.
  EXPECT_EQ(std::wstring(item.GetTooltip()), L"\u626B\u63CF");

  // A second element without attributes changes nothing; the reset gives the defaults.
  TestElement empty("<e/>");
  item.LoadBaseAttributes(empty.Node());
  EXPECT_EQ(item.GetId(), 1001);
  item.ResetAttributes();
  EXPECT_EQ(item.GetPos(), CPoint(0, 0));
  EXPECT_EQ(item.GetSize(), CSize(0, 0));
  // With 1 for each mode the four add up to 4, so one comparison covers them together.
  EXPECT_EQ(item.GetPositionXMode() + item.GetPositionYMode() + item.GetResizeXMode() + item.GetResizeYMode(), 4);
  EXPECT_EQ(item.GetShow(), 1);
  EXPECT_EQ(item.GetId(), 0);
  EXPECT_EQ(item.GetCursor(), 0);
  EXPECT_EQ(item.GetEvent().length(), 0u);
  EXPECT_EQ(item.GetTooltip().length(), 0u);
}

TEST_F(PanelItemBase, PropertiesConvertAndFailWithoutChange) {
  FCPanelItemBase item(&m_host);
  // A number given to a string property is stored as its text, and reads back as a string rather
  // than as the number that was set.
  EXPECT_TRUE(item.SetProperty(L"tooltip", FCIntToVariant(5)));
  _variant_t value;
  ASSERT_TRUE(item.GetProperty(L"tooltip", &value));
  EXPECT_EQ(V_VT(&value), VT_BSTR);
  EXPECT_EQ(std::wstring(_bstr_t(value)), L"5");

  item.SetProperty(L"id", _variant_t(L"12"));
  EXPECT_EQ(item.GetId(), 12);
  // The text "12" converts, but "twelve" raises the COM conversion error. The id is still 12
  // afterwards, so the conversion comes before the assignment.
  EXPECT_THROW(item.SetProperty(L"id", _variant_t(L"twelve")), _com_error);
  EXPECT_EQ(item.GetId(), 12);
  // An unknown name is answered with FALSE, not with an exception, unlike a value that does not
  // convert.
  EXPECT_FALSE(item.SetProperty(L"ID", FCIntToVariant(1))) << "names are case-sensitive";
  EXPECT_FALSE(item.SetProperty(L"text", _variant_t(L"x")));
  EXPECT_FALSE(item.GetProperty(L"text", &value));
  EXPECT_EQ(item.GetId(), 12);

  // Sets apply in name order ("cursor" < "id" < "x"), a failure stopping them.
  FCAttributeSet attributes;
  attributes.Value(L"x") = FCIntToVariant(7);
  attributes.Value(L"cursor") = FCIntToVariant(1);
  // This name sorts between "cursor" and "x". As x still becomes 7, an unknown name is passed over
  // and does not end the run.
  attributes.Value(L"unknown") = FCIntToVariant(1);
  item.SetProperties(attributes);
  EXPECT_EQ(item.GetX(), 7);
  EXPECT_EQ(item.GetCursor(), 1);
  // The order is now cursor, id, unknown, x. The id throws, so x is not reached and keeps 7
  // instead of taking 8.
  attributes.Value(L"id") = _variant_t(L"bad");
  attributes.Value(L"x") = FCIntToVariant(8);
  EXPECT_THROW(item.SetProperties(attributes), _com_error);
  EXPECT_EQ(item.GetX(), 7) << "after the failing name nothing is set";
  EXPECT_TRUE(item.SetPropertyValue(L"event", _variant_t(L"open")));
  EXPECT_EQ(std::wstring(item.GetEvent()), L"open");

  TestComposite root(&m_host);
  FCStringSet switches;
  // Added in the opposite order to the one expected below: "Mode" reaches SetSwitchValue before
  // "state", so the set's order counts and not that of the calls.
  switches.Set(L"state", L"2");
  switches.Set(L"Mode", L"a");
  root.ApplyAttributeSet(switches);
  EXPECT_EQ(root.switches, (std::vector<std::wstring>{L"Mode=a", L"state=2"}));
}

TEST_F(PanelItemBase, WidthLaysTheChildrenOutAndXMovesNothingElse) {
  TestComposite root(&m_host);
  TestComposite* panel = root.Add<TestComposite>("<e x=\"10\" y=\"10\" width=\"100\" height=\"50\"/>");
  // The three children differ in how they answer a wider parent: the first keeps both its margins,
  // the second its distance to the right edge, and the third stays in the middle.
  FCPanelItemBase* stretched = panel->Add("<e x=\"5\" width=\"80\" height=\"10\" resize_x_mode=\"0\"/>");
  FCPanelItemBase* anchored = panel->Add("<e x=\"70\" width=\"20\" height=\"10\" position_x_mode=\"0\"/>");
  FCPanelItemBase* centred = panel->Add("<e x=\"0\" width=\"31\" height=\"10\" position_x_mode=\"2\"/>");
  TakeUpdate();

  ASSERT_TRUE(panel->SetProperty(L"width", FCIntToVariant(150)));
  EXPECT_EQ(panel->GetSize(), CSize(150, 50));
  EXPECT_EQ(panel->GetPos(), CPoint(10, 10)) << "the position stays";
  EXPECT_EQ(panel->GetPositionXMode(), 1) << "the modes come back";
  EXPECT_EQ(panel->GetResizeXMode(), 1);
  // The panel gains 150 - 100 = 50 pixels. The stretched child takes them into its width, 80 + 50
  // = 130, and the anchored one into its position, 70 + 50 = 120.
  EXPECT_EQ(stretched->GetSize(), CSize(130, 10));
  EXPECT_EQ(anchored->GetX(), 120);
  EXPECT_EQ(centred->GetX(), 59) << "(150 - 31) / 2: the odd pixel right";
  // The height is given as text and is converted. The width set before stays at 150, so one
  // dimension can change without the other.
  ASSERT_TRUE(panel->SetProperty(L"height", _variant_t(L"60")));
  EXPECT_EQ(panel->GetSize(), CSize(150, 60));

  ASSERT_TRUE(panel->SetProperty(L"x", FCIntToVariant(30)));
  EXPECT_EQ(panel->GetPos(), CPoint(30, 10));
  // Positions are relative to the parent, so moving the panel leaves the child's own x at 5.
  EXPECT_EQ(stretched->GetX(), 5);
  EXPECT_FALSE(TakeUpdate()) << "setters never repaint";

  // A leaf without a parent keeps its size; Layout does nothing for it either.
  FCPanelItemBase loose(&m_host);
  // The setter leaves the width at 0 here, since there is no parent to lay the item out in. Code
  // that sizes a loose item has to load the size from attributes instead.
  loose.SetProperty(L"width", FCIntToVariant(40));
  EXPECT_EQ(loose.GetWidth(), 0);
  loose.Layout(500, 500, 100, 100);
  EXPECT_EQ(loose.GetSize(), CSize(0, 0));
}

TEST_F(PanelItemBase, FindsItemsDepthFirstAndHitTestsWithoutTheFarEdges) {
  TestComposite root(&m_host);
  TestComposite* panel = root.Add<TestComposite>("<e x=\"5\" y=\"5\" width=\"200\" height=\"100\" id=\"1\"/>");
  FCPanelItemBase* deep = panel->Add("<e x=\"10\" y=\"20\" width=\"30\" height=\"40\" id=\"7\"/>");
  root.Add("<e id=\"7\"/>");  // met after the deeper one
  // Panel items without an id attribute have id 0, so a search for 0 ends at the item it starts
  // from.
  EXPECT_EQ(root.FindItemById(0), &root) << "the root's id is 0 too";
  EXPECT_EQ(root.FindItemById(7), deep) << "depth first";
  EXPECT_EQ(root.FindItemById(1), panel);
  EXPECT_EQ(panel->FindItemById(7), deep);
  EXPECT_EQ(root.FindItemById(8), nullptr);

  // The window position adds up the corners on the way to the root: 5 + 10 = 15 across and 5 + 20
  // = 25 down. WindowToItem takes the same sum off again.
  EXPECT_EQ(deep->ItemToWindow(CPoint(0, 0)), CPoint(15, 25));
  EXPECT_EQ(deep->WindowToItem(CPoint(15, 25)), CPoint(0, 0));
  // The item covers x 15 to 44 and y 25 to 64. The points are its first and last pixels, then one
  // step beyond the right, bottom, left and top edges.
  const struct {
    CPoint point;
    bool inside;
  } cases[] = {{{15, 25}, true}, {{44, 64}, true}, {{45, 30}, false}, {{20, 65}, false},
               {{14, 30}, false}, {{20, 24}, false}};
  for (const auto& c : cases) EXPECT_EQ(deep->HitTest(c.point) != FALSE, c.inside) << c.point.x << "," << c.point.y;
}

TEST_F(PanelItemBase, MarksItsClippedRectangleInTheMask) {
  TestComposite root(&m_host);
  TestComposite* panel = root.Add<TestComposite>("<e x=\"60\" y=\"40\" width=\"100\" height=\"100\"/>");
  // Its corner in the window is 60 + 20 = 80 and 40 + 10 = 50, and it would reach to 120 and 70.
  // The mask ends at 100 by 60, so x 80 to 99 and y 50 to 59 are left to mark.
  FCPanelItemBase* item = panel->Add("<e x=\"20\" y=\"10\" width=\"40\" height=\"20\" show=\"0\"/>");
  FCObjImage mask;
  ASSERT_TRUE(mask.Create(100, 60, 32));
  // A colour byte inside the marked part, set beforehand to show that marking leaves the colour
  // channels as they are.
  mask.GetBits(90, 55)[0] = 33;
  item->PaintRegionMask(&mask);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x)
      ASSERT_EQ(mask.GetBits(x, y)[3], x >= 80 && y >= 50 ? 255 : 0) << x << "," << y << " (show is not tested)";
  EXPECT_EQ(mask.GetBits(90, 55)[0], 33) << "only alpha";
  FCObjImage small;
  ASSERT_TRUE(small.Create(10, 10, 24));
  item->PaintRegionMask(&small);  // not a mask: nothing
}

TEST_F(PanelItemBase, RoutesMouseMessagesToEventsCursorsAndAddresses) {
  // Records what would be launched, so it has to exist before the first message is routed.
  RecordingShell shell;
  TestComposite root(&m_host);
  TestElement size("<e width=\"300\" height=\"200\"/>");
  root.LoadBaseAttributes(size.Node());
  // This item and the next share one rectangle. That makes visible whether a message goes on to
  // the later item or stops at the first.
  FCPanelItemBase* hand = root.Add("<e x=\"10\" y=\"10\" width=\"50\" height=\"20\" id=\"2\" cursor=\"1\" event=\"open\"/>");
  root.Add("<e x=\"10\" y=\"10\" width=\"50\" height=\"20\" id=\"3\" event=\"under\"/>");
  root.Add("<e x=\"100\" y=\"10\" width=\"50\" height=\"20\" id=\"4\" event=\"url:https://a.example/help\"/>");
  root.Add("<e x=\"100\" y=\"50\" width=\"50\" height=\"20\" id=\"5\" event=\"url:x\"/>");
  root.Add("<e x=\"100\" y=\"90\" width=\"50\" height=\"20\" id=\"6\" event=\"url:\"/>");
  root.Add("<e x=\"200\" y=\"10\" width=\"50\" height=\"20\" id=\"7\" event=\"hidden\" show=\"0\"/>");
  root.Add("<e x=\"200\" y=\"50\" width=\"50\" height=\"20\" id=\"8\"/>");

  const struct {
    const char* label;
    UINT message;
    CPoint point;
    std::vector<std::wstring> events;
    bool handled;
  } cases[] = {
      {"both items queue in order", WM_MOUSEMOVE, {20, 20}, {L"open#2", L"under#3"}, false},
      {"the hand handles WM_SETCURSOR, queues, and stops the later item", WM_SETCURSOR, {20, 20}, {L"open#2"}, true},
      {"a web address opens on WM_LBUTTONUP", WM_LBUTTONUP, {110, 20}, {}, false},
      {"and is queued for other messages", WM_LBUTTONDOWN, {110, 20}, {L"url:https://a.example/help#4"}, false},
      {"url:x is no web address", WM_LBUTTONUP, {110, 60}, {L"url:x#5"}, false},
      {"url: alone is an ordinary event", WM_LBUTTONUP, {110, 100}, {L"url:#6"}, false},
      {"hidden children get nothing", WM_LBUTTONUP, {210, 20}, {}, false},
      {"no event, nothing queued", WM_NCHITTEST, {210, 60}, {}, false},
      {"the right edge is outside", WM_MOUSEMOVE, {60, 20}, {}, false},
  };
  for (const auto& c : cases) {
    // Starts at FALSE for each case; a TRUE left over from the WM_SETCURSOR case would silence the
    // cases after it.
    BOOL handled = FALSE;
    EXPECT_EQ(Route(&root, c.message, c.point, &handled), c.events) << c.label;
    EXPECT_EQ(handled != FALSE, c.handled) << c.label;
  }
  // One launch for the whole table: the web address on button up. The same address on button down,
  // and the two other "url:" texts, were queued instead.
  EXPECT_EQ(shell.executed, std::vector<std::wstring>{ExplorerCall(L"https://a.example/help")});
  // Still the hand from the WM_SETCURSOR case, as the cases after it do not touch the cursor.
  EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_HAND));

  // A flag set before: nothing at all.
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  // The cursor was changed to the arrow just before, so an item that ignored the flag would show
  // by turning it back into the hand.
  BOOL handled = TRUE;
  EXPECT_TRUE(Route(&root, WM_SETCURSOR, CPoint(20, 20), &handled).empty());
  EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_ARROW));

  // Once the window is gone, items still set the cursor but queue nothing.
  m_host.DestroyWindow();
  // The items look at the window itself, not just at their pointer to it: the CWnd object still
  // exists, but the host now reads as null.
  EXPECT_EQ(hand->GetHostWnd(), nullptr);
  EXPECT_FALSE(hand->Invalidate());
  handled = FALSE;
  EXPECT_TRUE(Route(&root, WM_SETCURSOR, CPoint(20, 20), &handled).empty());
  EXPECT_TRUE(handled);
  // The arrow was current until this message, so the hand comes from this routing and not from an
  // earlier case.
  EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_HAND));
}

TEST_F(PanelItemBase, AddsOneToolWhenShownWithAText) {
  CToolTipCtrl tooltip;
  ASSERT_TRUE(tooltip.Create(&m_host));
  TestComposite root(&m_host);
  FCPanelItemBase* item = root.Add("<e x=\"10\" y=\"20\" width=\"30\" height=\"40\" tooltip=\"tip\"/>");
  // Neither this hidden item with a text nor the next, shown item without one adds a tool, so both
  // conditions must hold.
  root.Add("<e width=\"30\" height=\"40\" tooltip=\"hidden\" show=\"0\"/>")->AddTooltip(&tooltip);
  root.Add("<e width=\"30\" height=\"40\"/>")->AddTooltip(&tooltip);
  EXPECT_EQ(tooltip.GetToolCount(), 0);
  item->AddTooltip(&tooltip);
  ASSERT_EQ(tooltip.GetToolCount(), 1);
  wchar_t text[32] = {};
  TOOLINFOW info = {};
  // The size without the reserved last field. It has to be filled in before the message is sent,
  // as does the buffer that receives the text.
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.lpszText = text;
  ASSERT_TRUE(tooltip.SendMessage(TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&info)));
  EXPECT_EQ(info.hwnd, m_host.GetSafeHwnd());
  EXPECT_EQ(std::wstring(text), L"tip");
  // The tool's rectangle is the item's place in the window: from 10, 20 to 10 + 30 = 40 and 20 +
  // 40 = 60.
  EXPECT_EQ(info.rect.left, 10);
  EXPECT_EQ(info.rect.top, 20);
  EXPECT_EQ(info.rect.right, 40);
  EXPECT_EQ(info.rect.bottom, 60);
  tooltip.DestroyWindow();
}

TEST_F(PanelItemBase, ClonesCopyTheAttributesWithoutTheParent) {
  TestComposite root(&m_host);
  FCPanelItemBase* item =
      root.Add("<e x=\"3\" y=\"4\" width=\"5\" height=\"6\" resize_y_mode=\"0\" id=\"9\" event=\"go\" tooltip=\"t\"/>");
  // A second window, so that the clone's host can be told apart from that of the item it was
  // copied from.
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  std::unique_ptr<FCPanelItemBase> clone = item->Clone(&other, nullptr);
  EXPECT_EQ(clone->GetParentItem(), nullptr);
  EXPECT_EQ(clone->GetHostWnd(), &other);
  EXPECT_EQ(clone->GetPos(), CPoint(3, 4));
  EXPECT_EQ(clone->GetSize(), CSize(5, 6));
  EXPECT_EQ(clone->GetResizeYMode(), 0);
  EXPECT_EQ(clone->GetId(), 9);
  // Compares the addresses, not the characters: the copy refers to the same string buffer.
  EXPECT_EQ(static_cast<const wchar_t*>(clone->GetEvent()), static_cast<const wchar_t*>(item->GetEvent()))
      << "the strings are shared";
  EXPECT_EQ(std::wstring(clone->GetTooltip()), L"t");
  // A new value replaces the clone's string and does not write into the shared buffer, so the
  // source item keeps "go".
  clone->SetProperty(L"event", _variant_t(L"other"));
  EXPECT_EQ(std::wstring(item->GetEvent()), L"go");
  other.DestroyWindow();
}
