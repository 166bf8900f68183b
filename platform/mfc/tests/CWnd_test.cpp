// Windows as objects: attachment at creation, subclassing, the typed message maps, reflection
// to controls, and the guard at the window procedure. Real windows of the test process, hidden.
#include <afximpl.h>
#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// The default window procedure answers 0 to messages in the WM_APP range, so an answer of 42 can
// come only from OriginalProc.
constexpr UINT kPing = WM_APP + 1;

// A window that records the messages its object sees, and whether it was attached then.
class CRecordingWnd : public CWnd {
 public:
  std::vector<UINT> messages;
  std::vector<bool> attached;
  int preSubclassCalls = 0;

 protected:
  void PreSubclassWindow() override { ++preSubclassCalls; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Recorded before the base class handles it, so the list keeps the order of arrival even when
    // handling one message sends another.
    messages.push_back(message);
    // True only if m_hWnd is already set and this thread's permanent map leads from that handle
    // back to this object.
    attached.push_back(CWnd::FromHandlePermanent(m_hWnd) == this);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

bool Contains(const std::vector<UINT>& messages, UINT message) {
  for (UINT m : messages)
    if (m == message) return true;
  return false;
}

// Answers the first position of the message, or -1 if it never came.
int IndexOf(const std::vector<UINT>& messages, UINT message) {
  for (size_t i = 0; i < messages.size(); ++i)
    if (messages[i] == message) return static_cast<int>(i);
  return -1;
}

TEST(CWndCreateTest, TheObjectIsAttachedBeforeTheFirstMessage) {
  CRecordingWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"record", WS_POPUP, 0, 0, 100, 80, nullptr, nullptr));
  EXPECT_EQ(wnd.preSubclassCalls, 1);
  int ncCreate = IndexOf(wnd.messages, WM_NCCREATE);
  int ncCalcSize = IndexOf(wnd.messages, WM_NCCALCSIZE);
  int create = IndexOf(wnd.messages, WM_CREATE);
  // A missing message would give -1 and pass the first comparison below. With this lower bound,
  // the two comparisons also prove that the later messages came.
  ASSERT_GE(ncCreate, 0);
  EXPECT_LT(ncCreate, ncCalcSize);
  EXPECT_LT(ncCalcSize, create);
  for (bool wasAttached : wnd.attached) EXPECT_TRUE(wasAttached);
  // The default class of a window created without one.
  wchar_t className[32] = {};
  ::GetClassNameW(wnd.m_hWnd, className, 32);
  EXPECT_STREQ(className, L"AfxWnd42u");
  // MFC's own window procedure answers this private query with 1, so the window is known to run
  // through it.
  EXPECT_EQ(::SendMessageW(wnd.m_hWnd, WM_QUERYAFXWNDPROC, 0, 0), 1);
}

// WM_CREATE failing: CreateEx answers FALSE, the object is detached and told so.
class CFailingWnd : public CWnd {
 public:
  int postNcDestroyCalls = 0;

 protected:
  // Answering -1 to WM_CREATE makes the system destroy the window and CreateWindowEx return null.
  // The destruction brings WM_NCDESTROY, which is what leads to PostNcDestroy.
  afx_msg int OnCreate(LPCREATESTRUCT) { return -1; }
  void PostNcDestroy() override { ++postNcDestroyCalls; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFailingWnd, CWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

TEST(CWndCreateTest, AFailedCreationLeavesTheObjectDetached) {
  CFailingWnd wnd;
  EXPECT_FALSE(wnd.CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  EXPECT_EQ(wnd.m_hWnd, nullptr);
  EXPECT_EQ(wnd.postNcDestroyCalls, 1);

  CRecordingWnd unknownClass;
  EXPECT_FALSE(unknownClass.CreateEx(0, L"NoSuchClass", nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  EXPECT_EQ(unknownClass.m_hWnd, nullptr);
  // No window ever existed for the unknown class, so there was no handle to attach and the hook
  // was not called.
  EXPECT_EQ(unknownClass.preSubclassCalls, 0);
}

TEST(CWndCreateTest, TheDestructorDestroysALiveWindow) {
  // Kept outside the block because the object's own m_hWnd is gone once the destructor has run.
  HWND hWnd = nullptr;
  {
    CRecordingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    hWnd = wnd.m_hWnd;
    ASSERT_TRUE(::IsWindow(hWnd));
  }
  EXPECT_FALSE(::IsWindow(hWnd));
  EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
}

// A control whose original procedure answers kPing with 42: DefWindowProc must reach it.
LRESULT CALLBACK OriginalProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kPing) return 42;
  return ::DefWindowProcW(hWnd, message, wParam, lParam);
}

HWND CreatePlainWindow(HWND parent = nullptr, int id = 0) {
  // Registering one class name twice in a process fails, so the static runs the registration on
  // the first call and remembers its result for later ones.
  static const bool registered = [] {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = OriginalProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ZynPlainTestWindow";
    return ::RegisterClassW(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  // For a child window the menu argument of CreateWindowExW carries the control id. A popup takes
  // it as a menu handle, so callers without a parent leave id at 0.
  DWORD style = parent ? WS_CHILD : WS_POPUP;
  return ::CreateWindowExW(0, L"ZynPlainTestWindow", nullptr, style, 0, 0, 50, 20, parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
}

TEST(CWndSubclassTest, SubclassingCallsPreSubclassWindowAndKeepsTheOriginalProcedure) {
  HWND plain = CreatePlainWindow();
  ASSERT_NE(plain, nullptr);
  CRecordingWnd wnd;
  ASSERT_TRUE(wnd.SubclassWindow(plain));
  EXPECT_EQ(wnd.preSubclassCalls, 1);
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), &wnd);
  // The message reaches WindowProc, which records it; no map entry handles it, so DefWindowProc
  // passes it to the procedure saved while subclassing.
  EXPECT_EQ(::SendMessageW(plain, kPing, 0, 0), 42);  // through WindowProc and DefWindowProc
  EXPECT_TRUE(Contains(wnd.messages, kPing));

  // A window has one object: a second one cannot attach it.
  CWnd other;
  EXPECT_FALSE(other.Attach(plain));
  EXPECT_FALSE(other.SubclassWindow(plain));

  // Gives the handle back and restores the old procedure. The plain window is then no longer the
  // object's to destroy, so the test destroys it itself.
  EXPECT_EQ(wnd.UnsubclassWindow(), plain);
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(plain, GWLP_WNDPROC)), &OriginalProc);
  ::DestroyWindow(plain);
}

TEST(CWndSubclassTest, SubclassDlgItemFindsTheChildById) {
  CRecordingWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
  HWND child = CreatePlainWindow(parent.m_hWnd, 77);
  CRecordingWnd control;
  // No child has the id 78. The failed call leaves control without a window, so the same object
  // can take child 77 next.
  EXPECT_FALSE(control.SubclassDlgItem(78, &parent));
  ASSERT_TRUE(control.SubclassDlgItem(77, &parent));
  EXPECT_EQ(control.m_hWnd, child);
  // The parent answers the attached object itself and not a temporary for the same handle.
  EXPECT_EQ(parent.GetDlgItem(77), &control);
  EXPECT_EQ(control.GetParent(), &parent);
}

TEST(CWndMapTest, TemporaryObjectsStandInForUnattachedWindowsUntilIdle) {
  HWND plain = CreatePlainWindow();
  CWnd* temporary = CWnd::FromHandle(plain);
  ASSERT_NE(temporary, nullptr);
  EXPECT_EQ(temporary->m_hWnd, plain);
  EXPECT_EQ(CWnd::FromHandle(plain), temporary);  // the same one until the map is emptied
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
  EXPECT_EQ(AfxGetThreadState()->m_mapHWND.LookupTemporary(plain), temporary);
  // This deletes the temporary objects, so the pointer in temporary must not be followed from here
  // on; only the handle is still good.
  CWnd::DeleteTempMap();
  EXPECT_EQ(AfxGetThreadState()->m_mapHWND.LookupTemporary(plain), nullptr);
  EXPECT_TRUE(::IsWindow(plain));  // a temporary never owns its window
  EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
  ::DestroyWindow(plain);
}

TEST(CWndMapTest, EachThreadHasItsOwnMap) {
  CRecordingWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  // Starts as the object's address so that null afterwards proves the other thread really looked
  // it up.
  CWnd* seenByOtherThread = &wnd;
  // The join comes before the check, so the captured locals outlive the thread and its result is
  // complete.
  std::thread([&] { seenByOtherThread = CWnd::FromHandlePermanent(wnd.m_hWnd); }).join();
  EXPECT_EQ(seenByOtherThread, nullptr);
}

}  // namespace
