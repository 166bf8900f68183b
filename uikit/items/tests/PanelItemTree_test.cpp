// The item tree in a real (hidden) host window: the factory's element names and templates, the
// composite's loading, drawing and routing, the top item's window placement, the panel's fills
// and window mask and the registered panel's bindings. The sample skin is current, so that
// fill images load from it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FCPanelItemPanel.h"
#include "FCPanelItemRegPanel.h"
#include "FCPanelItemTop.h"
#include "FCSkinUIManager.h"
#include "Samples.h"
#include "TestHelpers.h"

using uikittest::TestCanvas;
using uikittest::TestElement;

namespace {

// An item that records where it stood when it was loaded: its parent and its corner in the
// window.
class ProbeItem : public FCPanelItemBase {
 public:
  // Used both for the registration below and as the element name in the test skins; the two must
  // agree for a probe to be built.
  static constexpr const wchar_t* kElementName = L"test_probe";
  explicit ProbeItem(CWnd* host) : FCPanelItemBase(host) {}
  void LoadAttributes(FCAttrNode* node) override {
    // The base attributes come first, because ItemToWindow needs the probe's own x and y. The
    // parent is read during the load, so a parent set too late would be recorded as null.
    LoadBaseAttributes(node);
    loadedParent = GetParentItem();
    loadedCorner = ItemToWindow(CPoint(0, 0));
  }
  FCPanelItemBase* loadedParent = nullptr;
  CPoint loadedCorner;
};

// Runs while the program's statics are set up, before a test can build a probe. The entry stays
// for the whole run, as the tests below still find it after others have cleared their templates.
const BOOL kProbeRegistered = GetPanelItemFactory()->RegisterCreator(ProbeItem::kElementName, FCCreatePanelItem<ProbeItem>);

class PanelItemTree : public ::testing::Test {
 protected:
  // Done once for the suite and not per test; if the skin cannot be selected, the image fills have
  // nothing to load from.
  static void SetUpTestSuite() { ASSERT_TRUE(uikittest::SelectSampleSkin()); }

  void SetUp() override {
    ASSERT_TRUE(m_host.CreateEx(0, L"STATIC", L"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
  }
  void TearDown() override {
    m_host.DestroyWindow();
    // The factory is shared by the whole process, so templates left in it would change what later
    // tests build.
    if (!m_templates.empty()) GetPanelItemFactory()->ClearTemplates();
  }

  // A new item for the root element of the text, loaded from it, owned by the caller.
  std::unique_ptr<FCPanelItemBase> Build(const char* xml) {
    TestElement element(xml);
    // Creating and loading are separate steps: the factory picks the class, and LoadAttributes
    // then reads the element. An unknown name gives null, which is handed back for the caller to
    // test.
    std::unique_ptr<FCPanelItemBase> item(GetPanelItemFactory()->CreateItem(&m_host, element.Node()));
    if (item) item->LoadAttributes(element.Node());
    return item;
  }
  // A top item loaded from the text, laid out at its own size.
  std::unique_ptr<FCPanelItemTop> BuildTop(const char* xml) {
    // Made directly and not through the factory, which gives the caller the exact type. There is
    // no parent, so the size comes from the text alone.
    std::unique_ptr<FCPanelItemTop> top(new FCPanelItemTop(&m_host));
    TestElement element(xml);
    top->LoadAttributes(element.Node());
    return top;
  }
  // Returns void because ASSERT_TRUE needs it. A failure here ends this helper and marks the test
  // as failed, but the test itself goes on.
  void AddTemplate(const char* name, const char* xml) {
    ASSERT_TRUE(GetPanelItemFactory()->RegisterTemplate(uikittest::Wide(name).c_str(), xml, CP_UTF8));
    m_templates.push_back(uikittest::Wide(name));
  }
  // Whether the host has anything to paint, which it then forgets.
  bool TakeUpdate() {
    RECT update;
    // Asks without erasing the background, so the question itself causes no painting.
    const bool pending = ::GetUpdateRect(m_host.GetSafeHwnd(), &update, FALSE) != FALSE;
    m_host.ValidateRect(nullptr);
    return pending;
  }
  // (event#id) texts of a message routed to the tree at the point.
  static std::vector<std::wstring> Route(FCPanelItemBase* root, UINT message, CPoint point, BOOL* handled) {
    BOOL changed = FALSE;
    ItemEventQueue events;
    // Both flags are passed by pointer through the whole tree; the handled one starts with
    // whatever the caller put in it.
    root->OnMouseMessage(message, 0, 0, point, handled, &changed, &events);
    std::vector<std::wstring> texts;
    for (const ItemEvent& event : events) texts.push_back(std::wstring(event.event) + L"#" + std::to_wstring(event.id));
    return texts;
  }

  CWnd m_host;
  // TearDown looks just at whether this is empty, to decide if the factory has templates to clear.
  std::vector<std::wstring> m_templates;
};

}  // namespace

TEST_F(PanelItemTree, TheFactoryBuildsRegisteredNamesFirstThenTemplates) {
  AddTemplate("card", "<card width=\"30\"/>");
  AddTemplate("panel", "<panel id=\"99\"/>");  // never used: the class's name comes first
  struct Case {
    const char* xml;
    const char* kind;  // what the element becomes: "panel", "top", "registered" or "none"
  } cases[] = {
      {"<panel/>", "panel"},       {"<mainframe/>", "top"},  {"<card/>", "registered"},
      {"<Panel/>", "none"},        {"<unknown/>", "none"},   {"<Card/>", "none"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<FCPanelItemBase> item = Build(c.xml);
    // The plain panel is tried last, so that an item which is also something more specific is
    // named by that type.
    const std::string kind = !item                                                   ? "none"
                             : dynamic_cast<FCPanelItemTop*>(item.get())              ? "top"
                             : dynamic_cast<FCPanelItemRegPanel*>(item.get())         ? "registered"
                             : dynamic_cast<FCPanelItemPanel*>(item.get())            ? "panel"
                                                                                     : "other";
    EXPECT_EQ(kind, c.kind) << c.xml;
    if (kind == "panel") {
      EXPECT_EQ(item->GetId(), 0) << "not the template's panel";
    } else if (kind == "registered") {
      // The element <card/> has no width of its own, so the 30 can come from nowhere but the
      // template's root element.
      EXPECT_EQ(item->GetWidth(), 30) << "the template's defaults";
    }
  }
}

TEST_F(PanelItemTree, TemplatesInsideTemplatesBuildAndATemplateInsideItselfStops) {
  // The inner template is used twice by the next one, with a panel in between, so the outer walk
  // has to go on after each nested build.
  AddTemplate("inner", "<inner width=\"20\"><panel id=\"7\" width=\"5\"/></inner>");
  AddTemplate("outer", "<outer><inner id=\"3\"/><panel id=\"4\"/><inner id=\"5\"/></outer>");
  AddTemplate("loop", "<loop><panel id=\"1\"/><loop id=\"2\"/><panel id=\"3\"/></loop>");

  std::unique_ptr<FCPanelItemBase> outer = Build("<outer/>");
  ASSERT_TRUE(outer);
  auto* composite = static_cast<FCPanelItemComposite*>(outer.get());
  ASSERT_EQ(composite->GetChildCount(), 3) << "the walk of the outer template survives the inner parses";
  // Both uses give a full copy with the template's width of 20 and its child 7, so the second is
  // built anew and not left empty.
  for (int index : {0, 2}) {
    auto* inner = dynamic_cast<FCPanelItemRegPanel*>(composite->GetChild(index));
    ASSERT_NE(inner, nullptr) << index;
    EXPECT_EQ(inner->GetWidth(), 20);
    ASSERT_EQ(inner->GetChildCount(), 1);
    EXPECT_EQ(inner->GetChild(0)->GetId(), 7);
  }
  EXPECT_EQ(composite->GetChild(1)->GetId(), 4);

  std::unique_ptr<FCPanelItemBase> loop = Build("<loop/>");
  ASSERT_TRUE(loop);
  auto* looped = static_cast<FCPanelItemComposite*>(loop.get());
  // The ids left are 1 and 3: the element that names the template being built gives no item, and
  // the walk then goes on to the next sibling.
  ASSERT_EQ(looped->GetChildCount(), 2) << "the nested loop is left out, its siblings kept";
  EXPECT_EQ(looped->GetChild(0)->GetId(), 1);
  EXPECT_EQ(looped->GetChild(1)->GetId(), 3);
  // The guard against recursion is lifted once the build ends; if it stayed set, the name would be
  // refused from then on.
  EXPECT_TRUE(Build("<loop/>")) << "the factory builds the template again afterwards";
}

TEST_F(PanelItemTree, ChildrenLoadWithTheirParentSetAndUnknownSubtreesAreSkipped) {
  std::unique_ptr<FCPanelItemTop> top = BuildTop(
      "<mainframe width=\"300\" height=\"200\">"
      "<panel x=\"10\" y=\"20\" width=\"100\" height=\"50\"><test_probe id=\"1\" x=\"5\" y=\"6\"/></panel>"
      "<Panel><test_probe id=\"2\"/></Panel>"
      "<unknown><panel><test_probe id=\"3\"/></panel></unknown>"
      "<test_probe id=\"4\" x=\"7\"/>"
      "</mainframe>");
  // Of the four child elements two become items. "Panel" with a capital and "unknown" match no
  // name.
  ASSERT_EQ(top->GetChildCount(), 2);
  auto* nested = dynamic_cast<ProbeItem*>(top->FindItemById(1));
  auto* direct = dynamic_cast<ProbeItem*>(top->FindItemById(4));
  ASSERT_NE(nested, nullptr);
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(nested->loadedParent, top->GetChild(0));
  // 10 + 5 = 15 and 20 + 6 = 26: the enclosing panel had its position, and was joined to the top
  // item, before its children were read.
  EXPECT_EQ(nested->loadedCorner, CPoint(15, 26)) << "its place in the window was final while it loaded";
  EXPECT_EQ(direct->loadedParent, top.get());
  // The probes 2 and 3 have a known name but sit below elements that are not, so they are dropped
  // along with those and not moved up to the parent.
  EXPECT_EQ(top->FindItemById(2), nullptr);
  EXPECT_EQ(top->FindItemById(3), nullptr);

  // A child held already is not added again; indexes outside give null.
  EXPECT_TRUE(top->AddChild(direct));
  EXPECT_EQ(top->GetChildCount(), 2);
  EXPECT_FALSE(top->AddChild(nullptr));
  EXPECT_EQ(top->GetChild(2), nullptr);
  EXPECT_EQ(top->GetChild(-1), nullptr);
}

TEST_F(PanelItemTree, CompositesDrawInTheirChildsCoordinatesAndRouteToChildrenOutsideThem) {
  // Red fills (0x0000FF as COLORREF) on a white panel; the third child lies outside the
  // panel: not drawn, but hit-tested against its own rectangle.
  std::unique_ptr<FCPanelItemBase> panel = Build(
      "<panel id=\"1\" x=\"0\" y=\"0\" width=\"60\" height=\"40\" event=\"panel\">"
      "<panel id=\"2\" x=\"10\" y=\"10\" width=\"20\" height=\"20\" fillvalue=\"255\" event=\"outer\">"
      "<panel id=\"3\" x=\"5\" y=\"5\" width=\"5\" height=\"5\" fillvalue=\"65280\" event=\"inner\"/></panel>"
      "<panel id=\"4\" x=\"70\" y=\"0\" width=\"20\" height=\"20\" fillvalue=\"255\" event=\"outside\"/>"
      "</panel>");
  ASSERT_TRUE(panel);
  // Wider than the panel's 60 pixels, so that the child at x 70 would show if it were drawn, and
  // black, so that the white default fill can be told from no fill.
  TestCanvas canvas(100, 50, 0x000000);
  CDC dc;
  dc.Attach(canvas.GetDC());
  panel->Draw(&dc);
  EXPECT_EQ(dc.GetViewportOrg(), CPoint(0, 0)) << "the origin is put back";
  // A CDC deletes the handle it still holds when it is destroyed. This one belongs to the canvas,
  // so it has to be let go first.
  dc.Detach();
  EXPECT_EQ(canvas.Rgb(5, 5), 0xFFFFFFu) << "the panel's default white";
  EXPECT_EQ(canvas.Rgb(12, 12), 0xFF0000u);
  // The corners add up to 10 + 5 = 15, and with 5 pixels of size the grandchild covers 15 to 19,
  // which takes in the point 16, 16.
  EXPECT_EQ(canvas.Rgb(16, 16), 0x00FF00u) << "the grandchild in its own coordinates";
  EXPECT_EQ(canvas.Rgb(75, 5), 0x000000u) << "a child outside its parent is not drawn";

  BOOL handled = FALSE;
  // The point lies in all three nested rectangles and none of them claims the message, so each
  // queues its event.
  const std::vector<std::wstring> hit = {L"panel#1", L"outer#2", L"inner#3"};
  EXPECT_EQ(Route(panel.get(), WM_LBUTTONDOWN, CPoint(16, 16), &handled), hit) << "parent first, then depth first";
  // At x 75 the panel itself, 60 wide, is missed and queues nothing, but its child from 70 to 89
  // is still asked. Routing does not depend on the parent being hit.
  EXPECT_EQ(Route(panel.get(), WM_LBUTTONDOWN, CPoint(75, 5), &handled), std::vector<std::wstring>{L"outside#4"});
}

TEST_F(PanelItemTree, TheTopItemTakesTheClientSizeWhateverItsModes) {
  std::unique_ptr<FCPanelItemTop> top = BuildTop(
      "<mainframe x=\"9\" width=\"200\" height=\"100\" resize_x_mode=\"1\" position_x_mode=\"0\" use_memdc=\"1\" "
      "use_borderleft=\"0\" min_width=\"120\" min_height=\"80\"><panel x=\"150\" width=\"50\" height=\"10\" "
      "position_x_mode=\"0\"/></mainframe>");
  // What BuildFromTree forces after loading.
  top->SetPos(CPoint(0, 0));
  // These modes make the top item take on the full change of the client size; with the modes from
  // the text it would keep its width and could shift.
  top->SetModes(FCController_Resize::kPositionNear, FCController_Resize::kPositionNear,
                FCController_Resize::kResizeFollow, FCController_Resize::kResizeFollow);
  // The old size passed in is the one loaded, 200 by 100. The width grows by 60, so the child
  // anchored to the right goes from 150 to 210.
  top->Layout(260, 120, top->GetWidth(), top->GetHeight());
  EXPECT_EQ(top->GetSize(), CSize(260, 120));
  EXPECT_EQ(top->GetChild(0)->GetX(), 210) << "the child keeps its distance to the right edge";
  EXPECT_EQ(top->GetUseMemDC(), 1);
  EXPECT_EQ(top->GetUseBorderLeft(), 0);
  // Not named in the text, so this is the default; its counterpart on the left was switched off
  // explicitly.
  EXPECT_EQ(top->GetUseBorderRight(), 1);
  EXPECT_TRUE(top->HasMinSize());

  _variant_t value;
  ASSERT_TRUE(top->GetProperty(L"min_width", &value));
  EXPECT_EQ(V_I4(&value), 120);
  // Changed after loading, so the clone below shows that the current values are copied and not
  // those of the text.
  ASSERT_TRUE(top->SetProperty(L"use_rgn", FCIntToVariant(1)));
  EXPECT_EQ(top->GetUseRgn(), 1);
  std::unique_ptr<FCPanelItemBase> clone = top->Clone(&m_host, nullptr);
  auto* copy = dynamic_cast<FCPanelItemTop*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetUseRgn(), 1);
  EXPECT_EQ(copy->GetMinSize(), CSize(120, 80));
  // The copy is deep: the top item's child is cloned along with it.
  EXPECT_EQ(copy->GetChildCount(), 1);
  top->ResetAttributes();
  EXPECT_EQ(top->GetUseMemDC() + top->GetUseRgn(), 0);
  EXPECT_FALSE(top->HasMinSize());
}

namespace {

// A captioned window that records the sizes SetWindowPos asks of it.
class PlacedWindow : public CWnd {
 public:
  // Holds the sizes in the order they were asked for, which may differ from the size the window
  // ends up with.
  std::vector<CSize> requested;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Sent before the window changes, with the size that was asked for. That makes the request
    // visible even for a minimised window, whose rectangle would not show it.
    if (message == WM_WINDOWPOSCHANGING) {
      const auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
      // With SWP_NOSIZE the width and height in the structure carry no meaning, so such calls are
      // left out.
      if (!(position->flags & SWP_NOSIZE)) requested.push_back(CSize(position->cx, position->cy));
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

}  // namespace

TEST_F(PanelItemTree, BuildingFromATreeSizesAndPlacesTheWindow) {
  PlacedWindow framed;
  ASSERT_TRUE(framed.CreateEx(0, L"STATIC", L"", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 30, 40, 100,
                              100, nullptr, nullptr));
  CRect window, client;
  framed.GetWindowRect(&window);
  framed.GetClientRect(&client);
  // Measured from the window and not written as constants, since border and caption sizes depend
  // on the system's settings.
  const CSize frame(window.Width() - client.Width(), window.Height() - client.Height());
  ASSERT_GT(frame.cy, 0) << "the caption is part of the frame";
  framed.ShowWindow(SW_SHOWNOACTIVATE);

  // init_x -1 alone moves the window to x -1; the size takes the frame in.
  FCPanelItemTop moved(&framed);
  // A single -1 is an ordinary coordinate here, and it takes both at -1 to ask for centring. The x
  // and y of 5 and 6 are there to be overridden.
  TestElement element("<mainframe x=\"5\" y=\"6\" width=\"200\" height=\"120\" init_x=\"-1\" init_y=\"100\"/>");
  EXPECT_TRUE(moved.BuildFromTree(element.Node()->m_pTree));
  framed.GetWindowRect(&window);
  // The text gives the client size, so the outer size is 200 by 120 with the measured frame added
  // to each dimension.
  EXPECT_EQ(window, CRect(CPoint(-1, 100), CSize(200 + frame.cx, 120 + frame.cy)));
  // The item fills the client area from its corner, so the 5 and 6 from the text do not survive
  // the build.
  EXPECT_EQ(moved.GetPos(), CPoint(0, 0));

  // Both -1: centred (on the work area: the window has no owner).
  FCPanelItemTop centred(&framed);
  TestElement middle("<mainframe width=\"240\" height=\"100\"/>");
  // FALSE does not mean that nothing was done: the window has been given its new size and moved to
  // the middle all the same.
  EXPECT_FALSE(centred.BuildFromTree(middle.Node()->m_pTree));
  framed.GetWindowRect(&window);
  EXPECT_EQ(window.Size(), CSize(240 + frame.cx, 100 + frame.cy));
  RECT work;
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // The tolerance of one pixel covers the halves lost when an odd width or an odd difference is
  // divided by 2.
  EXPECT_NEAR(window.CenterPoint().x, (work.left + work.right) / 2, 1);
  EXPECT_NEAR(window.CenterPoint().y, (work.top + work.bottom) / 2, 1);

  // A minimised window is asked for the bare item size.
  framed.ShowWindow(SW_SHOWMINNOACTIVE);
  ASSERT_TRUE(framed.IsIconic());
  // Minimising the window and the earlier builds have left sizes here, and just those of the next
  // build are wanted.
  framed.requested.clear();
  FCPanelItemTop iconic(&framed);
  TestElement small("<mainframe width=\"200\" height=\"120\" init_x=\"50\" init_y=\"60\"/>");
  iconic.BuildFromTree(small.Node()->m_pTree);
  ASSERT_FALSE(framed.requested.empty());
  // No frame is added: a minimised window's rectangles do not give the frame of its normal state,
  // so there is no useful difference to add.
  EXPECT_EQ(framed.requested.front(), CSize(200, 120));

  // Without a tree the build reports FALSE and does not go on to read it.
  EXPECT_FALSE(iconic.BuildFromTree(nullptr));
  framed.DestroyWindow();
}

TEST_F(PanelItemTree, LoadSkinReadsTheCurrentSkinsLanguageFolderOnly) {
  FCPanelItemTop top(&m_host);
  EXPECT_FALSE(top.LoadSkin(L"Missing.xml"));
  // The failed load leaves no partial tree behind, and the same item can then load another skin.
  EXPECT_EQ(top.GetChildCount(), 0);
  EXPECT_TRUE(top.LoadSkin(L"Test.xml"));
  EXPECT_GT(top.GetChildCount(), 0);
}

TEST_F(PanelItemTree, PanelsFillAndMaskByTheirFillType) {
  struct Case {
    const char* xml;
    unsigned centre;   // the canvas (black) at the panel's centre after drawing
    bool marked;       // the panel's centre in the window mask
    // Tells the panel's own mark from its child's, so that a panel without fill can be seen
    // passing the mask on to its children.
    bool childMarked;  // its child's rectangle in the mask
  } cases[] = {
      {"<panel width=\"20\" height=\"20\"><panel x=\"2\" y=\"2\" width=\"4\" height=\"4\"/></panel>", 0xFFFFFF, true,
       true},
      {"<panel width=\"20\" height=\"20\" filltype=\"1\" fillvalue=\"16711680\"><panel x=\"2\" y=\"2\" width=\"4\" "
       "height=\"4\" filltype=\"0\"/></panel>",
       0x0000FF, true, true},
      {"<panel width=\"20\" height=\"20\" filltype=\"0\"><panel x=\"2\" y=\"2\" width=\"4\" height=\"4\"/></panel>",
       0x000000, false, true},
      {"<panel width=\"20\" height=\"20\" show=\"0\"><panel x=\"2\" y=\"2\" width=\"4\" height=\"4\"/></panel>",
       0x000000, false, false},
      {"<panel width=\"20\" height=\"20\" filltype=\"2\" fillvalue=\"images/logo.bmp\"><panel x=\"2\" y=\"2\" "
       "width=\"4\" height=\"4\" filltype=\"0\"/></panel>",
       0x2E9E5B, true, true},  // the custom entry's green logo
  };
  // Drawing and masking go by the same fill type. Without a fill the panel leaves its own area
  // alone but its child still marks; with show at 0 neither marks, though the child itself is
  // shown.
  for (const Case& c : cases) {
    std::unique_ptr<FCPanelItemBase> panel = Build(c.xml);
    ASSERT_TRUE(panel) << c.xml;
    // As large as the panel and black, so a centre that reads 0x000000 means that the fill did not
    // touch it.
    TestCanvas canvas(20, 20, 0x000000);
    CDC dc;
    dc.Attach(canvas.GetDC());
    panel->Draw(&dc);
    dc.Detach();
    // Fill values are COLORREFs with red in the low byte, while the canvas reads as RRGGBB:
    // 16711680 is 0xFF0000, which is blue and reads as 0x0000FF.
    EXPECT_EQ(canvas.Rgb(10, 10), c.centre) << c.xml;
    FCObjImage mask;
    ASSERT_TRUE(mask.Create(20, 20, 32));
    panel->PaintRegionMask(&mask);
    EXPECT_EQ(mask.GetBits(10, 10)[3] != 0, c.marked) << c.xml;
    // The point 3, 3 lies in the child, which covers 2 to 5. Where the child has no fill and is
    // still marked, the mark is that of the filled parent behind it.
    EXPECT_EQ(mask.GetBits(3, 3)[3] != 0, c.childMarked) << c.xml;
  }
}

TEST_F(PanelItemTree, A32BitFillShapesTheMaskByItsAlphaAtThePanelsSize) {
  // badge32.bmp: a 24 x 24 disc with alpha 255 inside and 0 outside, drawn at 48 x 48 from
  // (-12, 10): the mask follows the stretched disc, also where the panel is cut at the edge.
  std::unique_ptr<FCPanelItemTop> top = BuildTop(
      "<mainframe width=\"60\" height=\"60\"><panel x=\"-12\" y=\"10\" width=\"48\" height=\"48\" filltype=\"2\" "
      "fillvalue=\"images/badge32.bmp\"/></mainframe>");
  FCObjImage mask;
  ASSERT_TRUE(mask.Create(60, 60, 32));
  mask.GetBits(59, 0)[3] = 7;  // kept: the fill's alpha is ORed in
  top->PaintRegionMask(&mask);
  auto alpha = [&](int x, int y) { return mask.GetBits(x, y)[3]; };
  // The image covers x -12 to 35 and y 10 to 57, so its middle is -12 + 24 = 12 and 10 + 24 = 34.
  EXPECT_EQ(alpha(12, 34), 255) << "the disc's centre";
  // In the stretched image this is the point 12, 2, about 25 pixels from its middle and so outside
  // the radius of 24.
  EXPECT_EQ(alpha(0, 12), 0) << "a corner of the stretched image outside the disc";
  // 12 pixels left of the middle and well inside the disc. If the cut part were dropped by
  // shifting or squeezing the image, the other points would no longer fit as well.
  EXPECT_EQ(alpha(0, 34), 255) << "the disc's left half, cut at the mask's edge, stays where it was drawn";
  EXPECT_EQ(alpha(35, 34), 0) << "beyond the disc's right edge";
  EXPECT_EQ(alpha(59, 0), 7);

  // Drawn by its alpha over what lies beneath.
  TestCanvas canvas(60, 60, 0x000000);
  CDC dc;
  dc.Attach(canvas.GetDC());
  top->Draw(&dc);
  dc.Detach();
  EXPECT_EQ(canvas.Rgb(12, 34), 0xD93A3Au) << "the disc in the danger colour";
  EXPECT_EQ(canvas.Rgb(1, 12), 0x000000u) << "transparent: the canvas shows";
}

TEST_F(PanelItemTree, AHitTestPanelIsACaptionOverItsChildrenAndMovesInvalidate) {
  std::unique_ptr<FCPanelItemTop> top = BuildTop(
      "<mainframe width=\"300\" height=\"200\"><panel id=\"1\" width=\"100\" height=\"40\" hittest=\"1\" event=\"bar\">"
      "<panel id=\"2\" x=\"10\" y=\"10\" width=\"20\" height=\"20\" event=\"close\"/></panel>"
      "<panel id=\"3\" y=\"100\" width=\"50\" height=\"50\" event=\"body\" position_x_mode=\"0\"/>"
      "<panel id=\"4\" y=\"160\" width=\"50\" height=\"20\" filltype=\"0\" position_x_mode=\"0\"/></mainframe>");
  BOOL handled = FALSE;
  // The point is inside the bar and its child "close", both with events, yet nothing is queued:
  // the bar claims the message before either event counts.
  EXPECT_TRUE(Route(top.get(), WM_NCHITTEST, CPoint(15, 15), &handled).empty()) << "no event, no child asked";
  EXPECT_TRUE(handled);
  handled = FALSE;
  // The caption applies to WM_NCHITTEST alone. A button press at the same point is queued by the
  // bar and then by its child, so the child stays usable.
  EXPECT_EQ(Route(top.get(), WM_LBUTTONDOWN, CPoint(15, 15), &handled), (std::vector<std::wstring>{L"bar#1", L"close#2"}));
  EXPECT_FALSE(handled) << "other messages go to the children";
  EXPECT_EQ(Route(top.get(), WM_NCHITTEST, CPoint(10, 120), &handled), std::vector<std::wstring>{L"body#3"});
  EXPECT_FALSE(handled) << "a panel without hittest is no caption";

  // A filled panel that moves invalidates; one without fill does not.
  m_host.ShowWindow(SW_SHOWNOACTIVATE);
  // Showing the window makes it need painting, which has to be cleared before the moves are
  // watched.
  TakeUpdate();
  auto* filled = top->FindItemById(3);
  auto* empty = top->FindItemById(4);
  // The parent grows from 300 to 310, and mode 0 keeps the distance to the right, so x goes from 0
  // to 10. The panel does move, but has nothing to repaint.
  empty->Layout(310, 200, 300, 200);
  EXPECT_EQ(empty->GetX(), 10);
  EXPECT_FALSE(TakeUpdate());
  filled->Layout(310, 200, 300, 200);
  EXPECT_EQ(filled->GetX(), 10);
  EXPECT_TRUE(TakeUpdate());
  // Old and new size are equal, so x stays at 10 and the filled panel has no reason to invalidate.
  filled->Layout(310, 200, 310, 200);
  EXPECT_FALSE(TakeUpdate()) << "nothing moved";
  m_host.ShowWindow(SW_HIDE);
}

TEST_F(PanelItemTree, RegisteredPanelsForwardTheirBoundAttributes) {
  AddTemplate("card",
              "<card width=\"80\" height=\"30\" tooltip=\"card\">"
              "<panel id=\"1\" width=\"10\" fillvalue=\"1\"/><panel id=\"2\" fillvalue=\"2\"/>"
              "<bind attrib=\"colour\" item_id=\"1\" item_attrib=\"fillcolor\"/>"
              "<bind attrib=\"colour\" item_id=\"2\" item_attrib=\"fillcolor\"/>"
              "<bind attrib=\"x\" item_id=\"2\" item_attrib=\"x\"/>"
              "<bind attrib=\"self\" item_id=\"9\" item_attrib=\"self\"/>"
              "<bind attrib=\"nothing\" item_id=\"0\" item_attrib=\"x\"/>"
              "<bind attrib=\"\" item_id=\"1\" item_attrib=\"x\"/>"
              "<bind attrib=\"blank\" item_id=\"1\"/>"
              "</card>");
  std::unique_ptr<FCPanelItemTop> top = BuildTop(
      "<mainframe width=\"300\" height=\"200\"><card id=\"9\" x=\"12\" width=\"wide\" colour=\"255\" "
      "tooltip=\"\xE5\x8D\xA1\xE7\x89\x87\" unknown=\"1\" self=\"1\"><panel id=\"5\"/></card></mainframe>");
  auto* card = dynamic_cast<FCPanelItemRegPanel*>(top->GetChild(0));
  ASSERT_NE(card, nullptr);
  // Seven binds are written and four kept: two for "colour", one for "x" and one for "self". The
  // binding to id 9 is kept although no child has that id, as targets are looked up when a value
  // is set.
  EXPECT_EQ(card->GetBindings().size(), 4u) << "binds without an id of 1 or more or without both names are ignored";
  EXPECT_EQ(card->GetChildCount(), 2) << "the instance's own children are not read";
  EXPECT_EQ(card->GetX(), 12) << "a base name sets the panel";
  // Loading passes over the text "wide" and does not throw, unlike setting a number property to
  // such a text.
  EXPECT_EQ(card->GetWidth(), 80) << "a text that is no number leaves the template's value";
  EXPECT_EQ(std::wstring(card->GetTooltip()), uikittest::Wide("卡片"));
  auto* first = static_cast<FCPanelItemPanel*>(card->GetChild(0));
  auto* second = static_cast<FCPanelItemPanel*>(card->GetChild(1));
  // The template gave its two panels the fill values 1 and 2. The instance's attribute is applied
  // after the children exist, and replaces both.
  EXPECT_EQ(first->GetFillColor(), 255u);
  EXPECT_EQ(second->GetFillColor(), 255u) << "one attribute, two items";
  EXPECT_EQ(second->GetX(), 12) << "a base name that is bound sets both";

  EXPECT_TRUE(card->SetProperty(L"colour", FCIntToVariant(7)));
  // Makes the two targets differ, 8 in the first and 7 in the second, so that the value read next
  // tells which of them was asked.
  first->SetFillColor(8);
  _variant_t value;
  ASSERT_TRUE(card->GetProperty(L"colour", &value));
  EXPECT_EQ(V_I4(&value), 8) << "read from the first binding";
  EXPECT_FALSE(card->SetProperty(L"unknown", FCIntToVariant(1)));
  // The card has id 9 itself, but bindings are resolved among the items inside it, so it cannot be
  // its own target.
  EXPECT_FALSE(card->SetProperty(L"self", FCIntToVariant(1))) << "a binding to the panel's own id finds nothing inside";

  FCAttributeSet attributes;
  // The bound names are listed next to the base ones, with values read from the items as they are
  // now: the 8 set directly on the child, not the 7 set through the card.
  card->GetAttributes(&attributes);
  ASSERT_TRUE(attributes.Lookup(L"x", &value));
  EXPECT_EQ(V_I4(&value), 12);
  ASSERT_TRUE(attributes.Lookup(L"colour", &value));
  EXPECT_EQ(V_I4(&value), 8);

  // A closed box: found by its own id from outside, its items only from inside.
  EXPECT_EQ(top->FindItemById(9), card);
  // The search from the top stops at the card. Ids inside a template therefore need not be unique
  // in the skin: two cards can both hold an item 1.
  EXPECT_EQ(top->FindItemById(1), nullptr);
  EXPECT_EQ(card->FindItemById(1), first);
  std::unique_ptr<FCPanelItemBase> clone = card->Clone(&m_host, nullptr);
  // The children are copied but the bindings are not, so bound names like "colour" are lost on a
  // clone.
  EXPECT_EQ(dynamic_cast<FCPanelItemRegPanel*>(clone.get()), nullptr) << "the clone is a plain composite";
  EXPECT_EQ(static_cast<FCPanelItemComposite*>(clone.get())->GetChildCount(), 2);
  card->ResetAttributes();
  // A reset takes the bindings away too, so the bound names have no target until a template is
  // loaded again.
  EXPECT_TRUE(card->GetBindings().empty());
}
