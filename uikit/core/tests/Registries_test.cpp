// The small registries of the manager: the window list and the registered messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FCSkinUIMessages.h"
#include "FCWindowList.h"

// Checks that the window list keeps insertion order and duplicates, and that the message table
// registers its names in a fixed order. The window pointers are made-up addresses, so the list may
// store and compare them but not use them. Removing a from {a, b, a} takes the first match and
// leaves {b, a}.
TEST(WindowList, KeepsOrderAndRemovesOneEntryAtATime) {
  FCWindowList list;
  CWnd* a = reinterpret_cast<CWnd*>(0x1000);
  CWnd* b = reinterpret_cast<CWnd*>(0x2000);
  list.Add(a);
  list.Add(b);
  list.Add(a);
  EXPECT_EQ(list.GetWindows(), (std::vector<CWnd*>{a, b, a}));
  list.Remove(a);
  EXPECT_EQ(list.GetWindows(), (std::vector<CWnd*>{b, a})) << "a window added twice stays once";
  list.Remove(reinterpret_cast<CWnd*>(0x3000));
  EXPECT_EQ(list.GetWindows(), (std::vector<CWnd*>{b, a}));
}

namespace {
// Kept at namespace scope because the registration callback is a plain function without a context
// argument.
std::vector<std::wstring> g_registered;
UINT WINAPI RecordRegistration(LPCWSTR name) {
  g_registered.push_back(name);
  // The name is already stored, so the ids start at 0xC001: the fifth name gets 0xC005 and the
  // seventh 0xC007.
  return 0xC000 + static_cast<UINT>(g_registered.size());
}
}  // namespace

TEST(SkinUIMessages, RegistersTheSevenMessagesTaskbarCreatedLast) {
  const FCSkinUIMessages messages(&RecordRegistration);
  EXPECT_EQ(g_registered,
            (std::vector<std::wstring>{L"FC_SKINUI_WM_MOUSEEVENT", L"FC_SKINUI_WM_PANELWINDOWBASE_RELOAD_SKIN",
                                       L"FC_SKINUI_WM_RELOAD_ATTRIBUTE", L"FC_SKINUI_WM_PANELWINDOWBASE_REDDX",
                                       L"FC_SKINUI_WM_TRAYICON", L"FC_SKINUI_WM_PARENTDRAW", L"TaskbarCreated"}));
  EXPECT_EQ(messages.FC_SKINUI_WM_TRAYICON, 0xC005u);
  EXPECT_EQ(messages.WM_TASKBARCREATED, 0xC007u);

  // Registered with the system, the ids are the system's, equal to a second registration.
  const FCSkinUIMessages system;
  // Windows gives one id per string, so registering the name again returns the same id.
  EXPECT_EQ(system.FC_SKINUI_WM_PARENTDRAW, ::RegisterWindowMessageW(L"FC_SKINUI_WM_PARENTDRAW"));
  EXPECT_EQ(system.WM_TASKBARCREATED, ::RegisterWindowMessageW(L"TaskbarCreated"));
  EXPECT_GE(system.FC_SKINUI_WM_MOUSEEVENT, 0xC000u);
}
