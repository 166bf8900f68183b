#include "MessengerWatch.h"

#include <BoundedText.h>

#include "OnAccessCheck.h"

namespace {

constexpr DWORD kChangeBufferBytes = 1024;
constexpr DWORD kCancelWaitMs = 2000;
constexpr DWORD kWatchedChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                  FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_LAST_WRITE;

HANDLE DuplicateOwn(HANDLE handle) {
  HANDLE copy = nullptr;
  DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
  return copy;
}

bool IsTmpFile(LPCWSTR path) {
  const wchar_t* dot = wcsrchr(path, L'.');
  return dot != nullptr && _wcsicmp(dot + 1, L"tmp") == 0;
}

// The first record of a modified or renamed file in a batch of change records, as a path in the
// folder; empty when there is none.
CString FirstReceivedFile(const CString& folder, const BYTE* records, DWORD size) {
  DWORD offset = 0;
  while (offset + sizeof(FILE_NOTIFY_INFORMATION) <= size) {
    const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(records + offset);
    const DWORD nameBytes = record->FileNameLength;
    if (offset + offsetof(FILE_NOTIFY_INFORMATION, FileName) + nameBytes > size) break;
    if (record->Action == FILE_ACTION_MODIFIED || record->Action == FILE_ACTION_RENAMED_OLD_NAME ||
        record->Action == FILE_ACTION_RENAMED_NEW_NAME) {
      WCHAR path[MAX_PATH];
      CopyBoundedText(path, folder + L"\\" + CString(record->FileName, static_cast<int>(nameBytes / sizeof(WCHAR))));
      return path;
    }
    if (record->NextEntryOffset == 0) break;
    offset += record->NextEntryOffset;
  }
  return CString();
}

}  // namespace

// One watch: the folder's handle and the read in flight on it.
struct CMessengerWatch::Watcher {
  CMessengerWatch* owner = nullptr;
  CString folder;
  ZynKernelHandle directory;
  ZynKernelHandle changed;
  OVERLAPPED overlapped = {};
  DWORD records[kChangeBufferBytes / sizeof(DWORD)] = {};

  bool Open() {
    directory.Reset(CreateFileW(folder, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
    changed.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    return directory.IsValid() && changed.IsValid();
  }
  bool IssueRead() {
    overlapped = OVERLAPPED();
    overlapped.hEvent = changed.Get();
    ResetEvent(changed.Get());
    return ReadDirectoryChangesW(directory.Get(), records, sizeof(records), FALSE, kWatchedChanges, nullptr,
                                 &overlapped, nullptr) != FALSE;
  }
  // True once the read in flight has ended, so that its buffer is free again.
  bool CancelRead() {
    CancelIoEx(directory.Get(), &overlapped);
    if (WaitForSingleObject(changed.Get(), kCancelWaitMs) == WAIT_OBJECT_0) return true;
    directory.Reset();  // closing the folder ends the read as well
    return WaitForSingleObject(changed.Get(), kCancelWaitMs) == WAIT_OBJECT_0;
  }
};

CMessengerWatch::CMessengerWatch(OnAccessEnvironment& env, CPidKindMap& kinds, HANDLE stopEvent)
    : m_env(env),
      m_kinds(kinds),
      m_stopEvent(DuplicateOwn(stopEvent)),
      m_endEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CMessengerWatch::~CMessengerWatch() {
  SetEvent(m_endEvent.Get());
  CSingleLock lock(&m_lock, TRUE);
  for (auto& thread : m_threads) WaitForSingleObject(thread->Get(), INFINITE);
}

BOOL CMessengerWatch::TrackMessengerTmpFile(DWORD processId, LPCWSTR path, ULONG flags, BOOL* watchStarted) {
  *watchStarted = FALSE;
  if (!m_env.options.messengerFiles || m_kinds.Get(processId) != kPidKindMessenger) return FALSE;
  if ((flags & kFlRequestMessenger) && (flags & kFlRequestWritten) && IsTmpFile(path)) {
    WCHAR folder[MAX_PATH];
    CopyBoundedText(folder, path);
    if (wchar_t* slash = wcsrchr(folder, L'\\')) *slash = L'\0';
    *watchStarted = StartWatcher(folder);
  }
  return TRUE;
}

// The first read is issued here, before the request is answered, so that no change the
// messenger makes afterwards is missed.
bool CMessengerWatch::StartWatcher(const CString& folder) {
  ReapEndedWatchers();
  std::unique_ptr<Watcher> watcher(new Watcher);
  watcher->owner = this;
  watcher->folder = folder;
  if (!watcher->Open() || !watcher->IssueRead()) return false;
  HANDLE thread = CreateThread(nullptr, 0, WatchThread, watcher.get(), 0, nullptr);
  if (thread == nullptr) {
    if (!watcher->CancelRead()) watcher.release();  // the system may still write into it
    return false;
  }
  watcher.release();  // the thread's now
  CSingleLock lock(&m_lock, TRUE);
  m_threads.emplace_back(new ZynKernelHandle(thread));
  return true;
}

void CMessengerWatch::ReapEndedWatchers() {
  CSingleLock lock(&m_lock, TRUE);
  for (auto it = m_threads.begin(); it != m_threads.end();) {
    it = WaitForSingleObject((*it)->Get(), 0) == WAIT_OBJECT_0 ? m_threads.erase(it) : it + 1;
  }
}

size_t CMessengerWatch::RunningWatchers() {
  ReapEndedWatchers();
  CSingleLock lock(&m_lock, TRUE);
  return m_threads.size();
}

DWORD WINAPI CMessengerWatch::WatchThread(void* parameter) {
  std::unique_ptr<Watcher> watcher(static_cast<Watcher*>(parameter));
  if (!watcher->owner->WatchReceivedFiles(*watcher)) watcher.release();  // the system may still write into it
  return 0;
}

// Waits for the read in flight, or the stop event, and reports the first modified or renamed
// file; batches without one are read past. False when a read may still be in flight.
bool CMessengerWatch::WatchReceivedFiles(Watcher& watcher) {
  for (;;) {
    const HANDLE waits[] = {m_stopEvent.Get(), m_endEvent.Get(), watcher.changed.Get()};
    if (WaitForMultipleObjects(3, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 2) return watcher.CancelRead();
    DWORD size = 0;
    if (!GetOverlappedResult(watcher.directory.Get(), &watcher.overlapped, &size, FALSE)) return true;
    const CString received =
        FirstReceivedFile(watcher.folder, reinterpret_cast<const BYTE*>(watcher.records), size);
    if (!received.IsEmpty()) {
      m_env.sender.ReportReceivedFile(received);
      return true;
    }
    if (!watcher.IssueRead()) return true;
  }
}
