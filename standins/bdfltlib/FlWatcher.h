// Watch mode: every file created or modified on the watched drives becomes a request of the
// scanner (process id 0, kFlRequestChangedFile).
//
// Each folder has a watch of its own (ReadDirectoryChangesW without subtree): a subtree watch
// misses changes inside folders that existed when it was armed on some platforms, while one watch
// per folder sees the same on all of them. At the start the drives are walked breadth first, up
// to kMaxFoldersPerDrive folders each (the shallow folders, where users keep files, come first);
// folders created or moved in later are armed when their parent reports them, and the files
// already in them are reported then. Excluded folders are neither watched nor walked.
// All watches live on one thread, whose alertable waits run their completion routines. The Windows
// drive is walked before the start returns, the other drives afterwards, a few folders at a time.
// Measured under Wine (a fresh prefix's C: holds about 110 folders; Z: maps the Unix root): C:
// arms in well under a second; the walk of Z: up to the bound takes about 4 s of the watcher
// thread, and its changes come in meanwhile.
#pragma once

#include <windows.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZynHandle.h"
#include "FlOptions.h"
#include "FlScanner.h"

class FlWatcher {
 public:
  static constexpr size_t kMaxFoldersPerDrive = 4096;

  // Watches the roots (drive roots such as "C:\"); the first is armed before this returns.
  FlWatcher(FlScanner& scanner, const FlOptions& options, std::vector<std::wstring> roots);
  ~FlWatcher();
  FlWatcher(const FlWatcher&) = delete;
  FlWatcher& operator=(const FlWatcher&) = delete;

  // The roots of the fixed drives, the Windows drive first.
  static std::vector<std::wstring> FixedDriveRoots();

 private:
  struct Watch {
    OVERLAPPED overlapped{};  // first: the completion routine gets its address
    FlWatcher* owner = nullptr;
    ZynKernelHandle folder;
    std::wstring path;
    size_t drive = 0;
    bool closing = false;
    alignas(DWORD) BYTE buffer[16384];
  };

  void Run(HANDLE ready);
  void ArmTree(const std::wstring& top, size_t drive, bool reportFiles);
  // Arms up to `count` folders of the walk `pending`, breadth first; true when the walk goes on.
  bool ArmFolders(std::deque<std::wstring>& pending, size_t drive, bool reportFiles, size_t count);
  Watch* Arm(const std::wstring& folder, size_t drive);
  bool Issue(Watch& watch);
  void CloseTree(const std::wstring& top);
  void CloseAll();
  void Report(const std::wstring& file);
  void ReportFiles(const std::wstring& folder);
  void OnCompleted(Watch& watch, DWORD error, DWORD bytes);
  void OnChange(Watch& watch, DWORD action, const std::wstring& path);
  static void CALLBACK Completed(DWORD error, DWORD bytes, OVERLAPPED* overlapped);
  static std::wstring Key(const std::wstring& path);

  FlScanner& m_scanner;
  const FlOptions& m_options;
  const std::vector<std::wstring> m_roots;
  std::vector<size_t> m_foldersPerDrive;
  std::map<std::wstring, std::unique_ptr<Watch>> m_watches;  // by upper-case path
  ZynKernelHandle m_stop;  // event
  std::thread m_thread;
};
