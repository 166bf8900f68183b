// The quarantine-store folder and the viewer start: a store folder of the test's own at the root
// of the Windows drive, items put in through Stowbin.dll, and a stand-in viewer.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "BoundedText.h"
#include "SectionMgr.h"
#include "StagedFolder.h"
#include "StowbinApi.h"
#include "ZynHandle.h"
#include "bindings_test.h"

using namespace bindingstest;

namespace {

// Runs CSectionMgr against a real folder at the drive root and against a viewer that is only
// simulated. The fixture derives the full path from the name given to the manager, so a test can
// plant a file there, add items through the library or look at the result itself. ShowViewer is
// tested from both sides of the viewer's named mutex: held, it must restore a window; free, it
// must start the program. Every fixture test removes its folder afterwards.
class SectionMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's store.
    m_name = L"ZynRecTest" + std::to_wstring(GetCurrentProcessId());
    WCHAR windows[MAX_PATH] = {};
    GetSystemWindowsDirectoryW(windows, MAX_PATH);
    // The first three characters are the drive root: from "C:\\Windows" comes "C:\\", and the name
    // is appended to that.
    m_folder = std::wstring(windows, 3) + m_name;
  }
  void TearDown() override { zyntest::DeleteTree(m_folder); }

  // The library handle is closed again before returning, so the manager under test opens the store
  // for itself.
  void AddItem(const std::wstring& name) {
    const DWORD store = SB_OpenStore(m_folder.c_str());
    ASSERT_NE(0u, store);
    const std::wstring path = ProgramFile(name.c_str());
    zyntest::WriteBytes(path, "content of " + std::string(name.begin(), name.end()));
    QuarantineRecord record = {};
    CopyBoundedText(record.szFormerPath, path.c_str());
    CopyBoundedText(record.szSource, L"Zyn杀毒");
    CopyBoundedText(record.szThreat, L"Win32.Test");
    EXPECT_TRUE(SB_AddItem(&record, store));
    SB_CloseStore(store);
  }

  std::wstring m_name, m_folder;
};

TEST_F(SectionMgrTest, OpenReplacesAFileByTheStoreFolder) {
  zyntest::WriteBytes(m_folder, "a file where the store belongs");
  // DeleteFileW refuses a read-only file, so Open has to deal with the attribute as well.
  SetFileAttributesW(m_folder.c_str(), FILE_ATTRIBUTE_READONLY);
  CSectionMgr store(m_name.c_str());
  ASSERT_TRUE(store.Open());
  const DWORD attributes = GetFileAttributesW(m_folder.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set and would pass the directory test below, so it must
  // be ruled out first.
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(0, store.CountItems());
}

// A scanner or indexer may hold that file open, sharing its deletion, just as the store is made.
TEST_F(SectionMgrTest, OpenReplacesAFileThatIsHeldOpen) {
  zyntest::WriteBytes(m_folder, "a file where the store belongs");
  // The handle stays open to the end of the test. A deleted file can keep its name occupied until
  // its last handle closes, yet the folder must take that name now.
  const ZynKernelHandle held(CreateFileW(m_folder.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  CSectionMgr store(m_name.c_str());
  ASSERT_TRUE(store.Open());
  const DWORD attributes = GetFileAttributesW(m_folder.c_str());
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(SectionMgrTest, CountItemsOpensTheStoreFirst) {
  CString path;
  ASSERT_TRUE(CSectionMgr::PrepareStoreFolder(m_name.c_str(), path));
  EXPECT_STREQ(m_folder.c_str(), path);
  AddItem(L"one.exe");
  AddItem(L"two.exe");
  CSectionMgr store(m_name.c_str());
  // Open is not called here: CountItems must do it, both on a new manager and again after Close.
  EXPECT_EQ(2, store.CountItems());
  store.Close();
  EXPECT_EQ(2, store.CountItems());
}

TEST_F(SectionMgrTest, AStoreTheLibraryRefusesCountsNothing) {
  // The folder name is cut at 256 characters, which no path of the store can hold.
  CSectionMgr store(std::wstring(300, L'x').c_str());
  EXPECT_FALSE(store.Open());
  EXPECT_EQ(0, store.CountItems());
}

// A window standing in for the running viewer's main window.
class ViewerWindow {
 public:
  ViewerWindow() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"ZynTestViewer";
    RegisterClassW(&windowClass);
    m_window = CreateWindowW(L"ZynTestViewer", L"Zyn杀毒文件恢复区", WS_OVERLAPPEDWINDOW, 0, 0, 300,
                             200, nullptr, nullptr, windowClass.hInstance, nullptr);
    // Starting minimized makes the restore measurable, as IsIconic must change from true to false.
    ShowWindow(m_window, SW_SHOWMINIMIZED);
  }
  ~ViewerWindow() { DestroyWindow(m_window); }
  HWND get() const { return m_window; }

 private:
  HWND m_window;
};

TEST(ShowViewer, BringsARunningViewerBackWithoutStartingAnother) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "Global\\ZynRidad");
  ASSERT_NE(nullptr, mutex);
  CSectionMgr manager;
  EXPECT_FALSE(manager.ShowViewer());  // it seems to run, but has no window
  {
    ViewerWindow viewer;
    ASSERT_NE(nullptr, viewer.get()) << "needs a display";
    ASSERT_TRUE(IsIconic(viewer.get()));
    EXPECT_TRUE(manager.ShowViewer());
    EXPECT_FALSE(IsIconic(viewer.get()));
  }
  // Closing the last handle removes the mutex name, so the next test does not find a viewer that
  // seems to run.
  CloseHandle(mutex);
}

TEST(ShowViewer, StartsTheViewerFromTheProgramFolder) {
  ASSERT_TRUE(CopyFileW(BinFile(L"links_marker.exe").c_str(), ProgramFile(L"ZynRidad.exe").c_str(), FALSE));
  const std::wstring marker = ProgramFile(L"marker.txt");
  // A marker left by an earlier run would satisfy the wait below at once.
  DeleteFileW(marker.c_str());
  CSectionMgr manager;
  EXPECT_STREQ(ProgramFile(L"ZynRidad.exe").c_str(), CSectionMgr::GetViewerExePath());
  EXPECT_TRUE(manager.ShowViewer());
  // The mutex is free again for the starting viewer.
  HANDLE mutex = CreateMutexA(nullptr, TRUE, "Global\\ZynRidad");
  // CreateMutexA also returns a handle when the name exists; only the error code, read before any
  // other call, tells the two cases apart.
  EXPECT_NE(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
  CloseHandle(mutex);
  // The viewer may write its marker after ShowViewer has returned, so the test looks for it for
  // about 30 seconds (300 * 100 ms).
  for (int i = 0; i < 300 && GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
    Sleep(100);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(marker.c_str()));
}

}  // namespace
