// GDI objects, device contexts, menus and the value types: who owns a handle, what FromHandle
// and SelectObject answer, and the arithmetic MFC code relies on.
#include <afximpl.h>
#include <afxwin.h>

#include <gtest/gtest.h>

#include <thread>

#include "TestApp.h"
#include "window_test_ids.h"

namespace {

TEST(GdiObjectTest, AnObjectOwnsTheHandleAttachedToIt) {
  // Outlives the block so that the handle can be examined after its object is gone.
  HGDIOBJ handle = nullptr;
  {
    CBrush brush(RGB(1, 2, 3));
    handle = brush.m_hObject;
    ASSERT_NE(handle, nullptr);
    // A handle held by an object leads back to that object, through the brush class and through
    // the base class alike; no temporary is made.
    EXPECT_EQ(CBrush::FromHandle(static_cast<HBRUSH>(handle)), &brush);
    EXPECT_EQ(CGdiObject::FromHandle(handle), &brush);
    // Creating into an object that holds a handle keeps the first one.
    EXPECT_FALSE(brush.CreateSolidBrush(RGB(9, 9, 9)));
    EXPECT_EQ(brush.m_hObject, handle);
    LOGBRUSH logBrush = {};
    ASSERT_EQ(brush.GetLogBrush(&logBrush), static_cast<int>(sizeof(logBrush)));
    // Still the first colour, so the refused creation changed nothing.
    EXPECT_EQ(logBrush.lbColor, RGB(1, 2, 3));
  }
  EXPECT_EQ(::GetObjectType(handle), 0u);  // deleted with its object
  // Windows can give the same handle value to a later object, so an entry left in the map would
  // lead to a dead one.
  EXPECT_EQ(AfxGetThreadState()->m_mapHGDIOBJ.LookupPermanent(handle), nullptr);

  CPen pen(PS_SOLID, 2, RGB(4, 5, 6));
  // After Detach the caller owns the pen and must delete it; the object holds nothing, so its own
  // DeleteObject answers FALSE.
  HGDIOBJ kept = pen.Detach();
  EXPECT_EQ(pen.m_hObject, nullptr);
  EXPECT_EQ(::GetObjectType(kept), static_cast<DWORD>(OBJ_PEN));  // detached: not deleted
  EXPECT_FALSE(pen.DeleteObject());
  ::DeleteObject(kept);
}

TEST(GdiObjectTest, FromHandleAnswersAnObjectOfTheAskedClass) {
  CFont font;
  LOGFONT logFont = {};
  // A negative height asks for the height of the characters and not of the whole cell.
  logFont.lfHeight = -12;
  ::lstrcpyW(logFont.lfFaceName, L"宋体");
  ASSERT_TRUE(font.CreateFontIndirect(&logFont));
  EXPECT_EQ(CFont::FromHandle(font), &font);
  // The same handle asked for as another class: a temporary of that class, not the font object.
  CBitmap* asBitmap = CBitmap::FromHandle(reinterpret_cast<HBITMAP>(font.m_hObject));
  // CBitmap and CFont are unrelated classes, so their pointers are compared through the shared
  // base.
  EXPECT_NE(static_cast<CGdiObject*>(asBitmap), &font);
  EXPECT_EQ(asBitmap->m_hObject, font.m_hObject);

  HGDIOBJ stock = ::GetStockObject(GRAY_BRUSH);
  CGdiObject* temporary = CGdiObject::FromHandle(stock);
  EXPECT_EQ(AfxGetThreadState()->m_mapHGDIOBJ.LookupTemporary(stock), temporary);
  // Stock objects may be held by several objects; deleting them deletes nothing.
  {
    CBrush first;
    CBrush second;
    ASSERT_TRUE(first.CreateStockObject(GRAY_BRUSH));
    ASSERT_TRUE(second.CreateStockObject(GRAY_BRUSH));
    // Two objects hold one handle here, and the map answers the one that took it last.
    EXPECT_EQ(CGdiObject::FromHandle(stock), &second);
  }
  // Deletes the temporary made above, whose pointer must not be used after this. The stock brush
  // belongs to the system and survives both this and the two brush objects.
  CGdiObject::DeleteTempMap();
  EXPECT_EQ(::GetObjectType(stock), static_cast<DWORD>(OBJ_BRUSH));
}

TEST(DeviceContextTest, SelectObjectAnswersTheObjectOfThePreviousHandle) {
  CClientDC screen(nullptr);
  CDC memory;
  ASSERT_TRUE(memory.CreateCompatibleDC(&screen));
  CBitmap first;
  CBitmap second;
  ASSERT_TRUE(first.CreateCompatibleBitmap(&screen, 8, 8));
  ASSERT_TRUE(second.CreateCompatibleBitmap(&screen, 8, 8));
  CBitmap* original = memory.SelectObject(&first);
  ASSERT_NE(original, nullptr);  // a temporary for the DC's own bitmap
  // The previous handle belongs to first, so that very object comes back and not a temporary for
  // its handle.
  EXPECT_EQ(memory.SelectObject(&second), &first);
  EXPECT_EQ(memory.GetCurrentBitmap(), &second);
  // Puts the DC's own bitmap back, since GDI objects should not be deleted while selected and both
  // bitmaps are destroyed before the DC.
  EXPECT_EQ(memory.SelectObject(original), &second);
  EXPECT_EQ(memory.SelectObject(static_cast<CBitmap*>(nullptr)), nullptr);

  CFont* defaultFont = memory.GetCurrentFont();
  ASSERT_NE(defaultFont, nullptr);
  EXPECT_EQ(defaultFont->m_hObject, ::GetCurrentObject(memory, OBJ_FONT));
  EXPECT_EQ(CDC::FromHandle(memory.m_hDC), &memory);
  EXPECT_EQ(CDC::FromHandle(screen.m_hDC), &screen);
}

TEST(DeviceContextTest, DrawingHelpersPaintTheirPixels) {
  CClientDC screen(nullptr);
  CDC memory;
  ASSERT_TRUE(memory.CreateCompatibleDC(&screen));
  CBitmap bitmap;
  // 32 bits a pixel keep the colours exact; a bitmap compatible with the screen would depend on
  // the display's colour depth.
  ASSERT_TRUE(bitmap.CreateBitmap(10, 10, 1, 32, nullptr));
  memory.SelectObject(&bitmap);
  memory.FillSolidRect(0, 0, 10, 10, RGB(255, 255, 255));
  COLORREF background = memory.SetBkColor(RGB(9, 9, 9));
  // Right and bottom are exclusive, so the frame runs from 1 to 8. The top edge stops at 7 and
  // leaves the corner at (8, 1) to the right edge's colour.
  memory.Draw3dRect(CRect(1, 1, 9, 9), RGB(255, 0, 0), RGB(0, 0, 255));
  EXPECT_EQ(memory.GetBkColor(), RGB(9, 9, 9));  // FillSolidRect and Draw3dRect keep it
  memory.SetBkColor(background);
  EXPECT_EQ(memory.GetPixel(1, 1), RGB(255, 0, 0));  // top left
  EXPECT_EQ(memory.GetPixel(7, 1), RGB(255, 0, 0));  // top edge
  EXPECT_EQ(memory.GetPixel(8, 1), RGB(0, 0, 255));  // right edge
  EXPECT_EQ(memory.GetPixel(1, 8), RGB(0, 0, 255));  // bottom edge
  EXPECT_EQ(memory.GetPixel(4, 4), RGB(255, 255, 255));  // inside untouched
  EXPECT_EQ(memory.GetPixel(9, 9), RGB(255, 255, 255));  // outside untouched
  CPoint old = memory.SetViewportOrg(3, 4);
  EXPECT_EQ(old, CPoint(0, 0));
  // Both calls answer the origin before the change: (0, 0) from the first, then (3, 4), which
  // leaves (4, 5).
  EXPECT_EQ(memory.OffsetViewportOrg(1, 1), CPoint(3, 4));
  EXPECT_EQ(memory.GetViewportOrg(), CPoint(4, 5));
}

TEST(RegionTest, CombineAndQuery) {
  CRgn whole;
  CRgn corner;
  ASSERT_TRUE(whole.CreateRectRgn(0, 0, 41, 19));
  // Covers just the pixels (0, 0) and (1, 0), because right and bottom are exclusive; (2, 0)
  // therefore stays in the difference.
  ASSERT_TRUE(corner.CreateRectRgn(0, 0, 2, 1));
  // The target is also the first source, which CombineRgn allows.
  EXPECT_EQ(whole.CombineRgn(&whole, &corner, RGN_DIFF), COMPLEXREGION);
  EXPECT_FALSE(whole.PtInRegion(0, 0));
  EXPECT_TRUE(whole.PtInRegion(2, 0));
  CRect box;
  EXPECT_EQ(whole.GetRgnBox(&box), COMPLEXREGION);
  // Cutting two pixels from a corner leaves the bounding box as it was.
  EXPECT_EQ(box, CRect(0, 0, 41, 19));
  CRgn copy;
  // Copying writes into an existing region, so an empty one has to be created first.
  ASSERT_TRUE(copy.CreateRectRgn(0, 0, 0, 0));
  copy.CopyRgn(&whole);
  EXPECT_TRUE(copy.EqualRgn(&whole));
  // Moving the copy must leave whole in place, which shows that the two don't share one region.
  copy.OffsetRgn(1, 1);
  EXPECT_FALSE(copy.EqualRgn(&whole));
}

TEST(MenuTest, LoadedMenusAndTheirTemporarySubmenus) {
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDR_TEST_MENU));
  EXPECT_EQ(CMenu::FromHandlePermanent(menu), &menu);
  EXPECT_EQ(menu.GetMenuItemCount(), 1u);
  CMenu* file = menu.GetSubMenu(0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(CMenu::FromHandlePermanent(file->m_hMenu), nullptr);  // a temporary: the menu owns it
  EXPECT_EQ(file->GetMenuItemCount(), 3u);
  EXPECT_EQ(file->GetMenuItemID(2), static_cast<UINT>(ID_TEST_CLOSE));
  CString text;
  // The length counts the ampersand and the brackets: two characters and the four of "(&O)".
  EXPECT_EQ(file->GetMenuString(ID_TEST_OPEN, text, MF_BYCOMMAND), 6);
  EXPECT_EQ(text, CString(L"打开(&O)"));
  // The text from the call before is cleared, not kept, when the item has none.
  EXPECT_EQ(file->GetMenuString(1, text, MF_BYPOSITION), 0);  // the separator
  EXPECT_TRUE(text.IsEmpty());
  ASSERT_TRUE(file->ModifyMenu(0, MF_BYPOSITION | MF_STRING, ID_TEST_OPEN, L"打开报告"));
  file->GetMenuString(0, text, MF_BYPOSITION);
  EXPECT_EQ(text, CString(L"打开报告"));
  EXPECT_FALSE(menu.LoadMenu(IDR_TEST_MENU));  // holds one already
  // Saved first, because the object gives up its handle when the menu is destroyed.
  HMENU handle = menu.m_hMenu;
  EXPECT_TRUE(menu.DestroyMenu());
  EXPECT_FALSE(::IsMenu(handle));
}

struct RectCase {
  CRect a;
  CRect b;
  CRect intersection;
  CRect unionRect;
};

TEST(ValueTypeTest, RectanglesPointsAndSizes) {
  // Rectangles that don't meet intersect in all zeros, while their union spans the gap between
  // them. An empty rectangle adds nothing to a union, as the last case shows.
  const RectCase cases[] = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, {0, 0, 15, 15}},
      {{0, 0, 10, 10}, {20, 20, 30, 30}, {0, 0, 0, 0}, {0, 0, 30, 30}},
      {{0, 0, 10, 10}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 10, 10}},
  };
  for (const RectCase& c : cases) {
    EXPECT_EQ(c.a & c.b, c.intersection);
    EXPECT_EQ(c.a | c.b, c.unionRect);
  }
  CRect inverted(10, 20, 0, 5);
  // Swaps the sides that are the wrong way round: left 10 with right 0, and top 20 with bottom 5.
  inverted.NormalizeRect();
  EXPECT_EQ(inverted, CRect(0, 5, 10, 20));
  CRect rect(10, 10, 20, 30);
  EXPECT_EQ(rect.Size(), CSize(10, 20));
  EXPECT_EQ(rect.CenterPoint(), CPoint(15, 20));
  EXPECT_EQ(rect + CPoint(1, 2), CRect(11, 12, 21, 32));
  EXPECT_EQ(rect - CSize(10, 10), CRect(0, 0, 10, 20));
  CRect margins(1, 2, 3, 4);
  // Adding a rectangle by pointer grows each side outwards by its own margin: 10-1, 10-2, 20+3 and
  // 30+4.
  EXPECT_EQ(rect + &margins, CRect(9, 8, 23, 34));
  rect.DeflateRect(2, 3);
  EXPECT_EQ(rect, CRect(12, 13, 18, 27));
  // Moves the corner and keeps the size, here 6 by 14 after the deflation.
  rect.MoveToXY(0, 0);
  EXPECT_EQ(rect, CRect(0, 0, 6, 14));
  // A width of 0 is enough to be empty, whatever the height. IsRectNull below asks for all four
  // sides to be 0.
  EXPECT_TRUE(CRect(5, 5, 5, 9).IsRectEmpty());
  EXPECT_TRUE(CRect().IsRectNull());
  // A mouse message's lParam holds signed coordinates.
  EXPECT_EQ(CPoint(static_cast<DWORD>(MAKELPARAM(static_cast<WORD>(-5), 7))), CPoint(-5, 7));
  // The difference of two points is a size, and a size added to a point gives a point again.
  EXPECT_EQ(CPoint(3, 4) - CPoint(1, 1), CSize(2, 3));
  EXPECT_EQ(CSize(2, 3) + CPoint(1, 1), CPoint(3, 4));
}

TEST(ApplicationTest, NamesClassesAndResources) {
  EXPECT_STREQ(AfxGetAppName(), L"窗口层测试");  // the string table's AFX_IDS_APP_TITLE
  EXPECT_STREQ(TestApp().m_pszExeName, L"platform_mfc_window_tests");
  EXPECT_EQ(AfxGetApp(), &TestApp());
  EXPECT_EQ(AfxGetThread(), &TestApp());
  CWinThread* otherThreads = nullptr;
  std::thread([&] { otherThreads = AfxGetThread(); }).join();
  EXPECT_EQ(otherThreads, &TestApp());  // a thread without its own CWinThread reaches the application

  HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
  // The class name is built from the arguments, so the second, equal call answers the same name,
  // while another style below gets a different one.
  CString first = AfxRegisterWndClass(CS_DBLCLKS, arrow);
  CString second = AfxRegisterWndClass(CS_DBLCLKS, arrow);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.Left(4), CString(L"Afx:"));
  WNDCLASSW info = {};
  EXPECT_TRUE(::GetClassInfoW(AfxGetInstanceHandle(), first, &info));
  EXPECT_EQ(info.style, static_cast<UINT>(CS_DBLCLKS));
  EXPECT_NE(AfxRegisterWndClass(CS_HREDRAW), first);

  // Answers the module that holds the resource, which here is the test program itself.
  EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCEW(IDR_TEST_MENU), RT_MENU), AfxGetInstanceHandle());
  EXPECT_EQ(AfxGetResourceHandle(), AfxGetInstanceHandle());
}

}  // namespace
