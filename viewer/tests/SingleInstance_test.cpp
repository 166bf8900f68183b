// The viewer's single-instance rule with real processes: ZynRidad.exe runs in a program folder of
// its own (without a skin its window is bare, titled as always; its exit code carries nothing). A second copy restores and raises the first
// one's minimised window and ends without a window of its own; a copy started after the first
// closed runs at once; the crash reporter hears "Initialize" from every copy and "OnExiting" only
// from the one that ran the dialog; without the crash reporter the viewer runs all the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StagedFolder.h"
#include "TestFiles.h"
#include "ViewerStartup.h"
#include "ZynHandle.h"

namespace {

constexpr DWORD kWaitMs = 20000;

struct TitledWindows {
  std::vector<HWND> windows;
  static BOOL CALLBACK Collect(HWND window, LPARAM self) {
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    if (wcscmp(title, kViewerWindowTitle) == 0 && IsWindowVisible(window))
      reinterpret_cast<TitledWindows*>(self)->windows.push_back(window);
    return TRUE;
  }
};

// The visible top-level windows titled like the viewer's main window.
std::vector<HWND> ViewerWindows() {
  TitledWindows found;
  EnumWindows(TitledWindows::Collect, reinterpret_cast<LPARAM>(&found));
  return found.windows;
}

// A viewer copy of the folder, ended when the object goes.
class Viewer {
 public:
  explicit Viewer(const zyntest::StagedFolder& folder) : m_process(folder.Start(L"ZynRidad.exe", L"")) {}
  ~Viewer() {
    if (m_process && WaitForSingleObject(m_process.Get(), 0) == WAIT_TIMEOUT) TerminateProcess(m_process.Get(), 9);
  }
  DWORD Id() const { return GetProcessId(m_process.Get()); }
  // Its window, once it shows one (null after kWaitMs).
  HWND WaitWindow() const {
    for (DWORD waited = 0; waited < kWaitMs; waited += 20) {
      for (HWND window : ViewerWindows()) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == Id()) return window;
      }
      if (WaitForSingleObject(m_process.Get(), 20) != WAIT_TIMEOUT) return nullptr;
    }
    return nullptr;
  }
  // Its exit code, or STILL_ACTIVE when it did not end in time.
  DWORD WaitExit() const {
    WaitForSingleObject(m_process.Get(), kWaitMs);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(m_process.Get(), &code);
    return code;
  }
  DWORD Close(HWND window) const {
    PostMessageW(window, WM_CLOSE, 0, 0);
    return WaitExit();
  }

 private:
  ZynKernelHandle m_process;
};

// The crash reporter's record of the copy: "Initialize", "OnExiting" in order.
std::vector<std::string> ReporterCalls(const zyntest::StagedFolder& folder, DWORD processId) {
  const std::string log = folder.ReadFile(L"crash\\CrashReport.log");
  const std::string mark = " " + std::to_string(processId) + " ZynRidad.exe ";
  std::vector<std::string> calls;
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
    const size_t start = at + mark.size();
    calls.push_back(log.substr(start, log.find('\r', start) - start));
  }
  return calls;
}

class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_folder.CopyFromBin(L"ZynRidad.exe"));
    ASSERT_TRUE(ViewerWindows().empty()) << "another viewer window is on the display";
  }
  zyntest::StagedFolder m_folder{L"CrashReport.dll", L"Stowbin.dll"};
};

TEST_F(SingleInstance, ASecondCopyRaisesTheFirstAndEnds) {
  Viewer first(m_folder);
  const HWND window = first.WaitWindow();
  ASSERT_NE(nullptr, window) << "needs a display";
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(window));

  Viewer second(m_folder);
  EXPECT_NE(STILL_ACTIVE, second.WaitExit());
  EXPECT_FALSE(IsIconic(window));
  EXPECT_EQ(window, GetForegroundWindow());
  EXPECT_EQ(1u, ViewerWindows().size());

  EXPECT_NE(STILL_ACTIVE, first.Close(window));
  EXPECT_EQ((std::vector<std::string>{"Initialize", "OnExiting"}), ReporterCalls(m_folder, first.Id()));
  EXPECT_EQ((std::vector<std::string>{"Initialize"}), ReporterCalls(m_folder, second.Id()));

  // The first copy released the name before it ended: the next one runs at once.
  Viewer third(m_folder);
  const HWND again = third.WaitWindow();
  ASSERT_NE(nullptr, again);
  EXPECT_NE(STILL_ACTIVE, third.Close(again));
}

TEST_F(SingleInstance, RunsWithoutTheCrashReporter) {
  ASSERT_TRUE(DeleteFileW((m_folder / L"CrashReport.dll").c_str()));
  Viewer viewer(m_folder);
  const HWND window = viewer.WaitWindow();
  ASSERT_NE(nullptr, window);
  EXPECT_NE(STILL_ACTIVE, viewer.Close(window));
  EXPECT_FALSE(zyntest::Exists(m_folder / L"crash\\CrashReport.log"));
}

}  // namespace
