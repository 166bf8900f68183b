#include "FlWatcher.h"

#include <algorithm>

namespace {

const DWORD kNotifyFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                            FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;
// How long the end of the watches may take to come back once their folders are closed.
const int kDrainRounds = 100;
const DWORD kDrainStepMs = 10;
// Folders armed between two looks at the changes while the other drives are walked.
const size_t kFoldersPerStep = 64;

std::wstring Child(const std::wstring& folder, const std::wstring& name) {
  return folder.back() == L'\\' ? folder + name : folder + L'\\' + name;
}

bool IsDots(const WCHAR* name) {
  return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

// Calls onFile for each file and onFolder for each real (not reparse-point) subfolder.
template <typename OnFile, typename OnFolder>
void ForEachEntry(const std::wstring& folder, OnFile onFile, OnFolder onFolder) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileExW(Child(folder, L"*").c_str(), FindExInfoBasic, &found,
                                 FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (IsDots(found.cFileName)) continue;
    const std::wstring path = Child(folder, found.cFileName);
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) onFile(path);
    else if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) onFolder(path);
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

// key begins with topKey (the caller made sure) and names something below it.
bool IsUnder(const std::wstring& key, const std::wstring& topKey) {
  return key.size() > topKey.size() && (topKey.back() == L'\\' || key[topKey.size()] == L'\\');
}

}  // namespace

FlWatcher::FlWatcher(FlScanner& scanner, const FlOptions& options, std::vector<std::wstring> roots)
    : m_scanner(scanner), m_options(options), m_roots(std::move(roots)),
      m_foldersPerDrive(m_roots.size(), 0),
      m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  ZynKernelHandle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!m_stop || !ready) throw std::bad_alloc();
  m_thread = std::thread(&FlWatcher::Run, this, ready.Get());
  WaitForSingleObject(ready.Get(), INFINITE);
}

FlWatcher::~FlWatcher() {
  SetEvent(m_stop.Get());
  if (m_thread.joinable()) m_thread.join();
}

std::vector<std::wstring> FlWatcher::FixedDriveRoots() {
  std::vector<std::wstring> roots;
  const DWORD drives = GetLogicalDrives();
  for (int letter = 0; letter < 26; ++letter) {
    if (!(drives & (1u << letter))) continue;
    const std::wstring root{static_cast<WCHAR>(L'A' + letter), L':', L'\\'};
    if (GetDriveTypeW(root.c_str()) == DRIVE_FIXED) roots.push_back(root);
  }
  // The Windows drive first.
  WCHAR windows[MAX_PATH];
  if (GetWindowsDirectoryW(windows, MAX_PATH) >= 3) {
    const auto it = std::find_if(roots.begin(), roots.end(), [&](const std::wstring& root) {
      return CompareStringOrdinal(root.c_str(), 3, windows, 3, TRUE) == CSTR_EQUAL;
    });
    if (it != roots.end()) std::rotate(roots.begin(), it, it + 1);
  }
  return roots;
}

void FlWatcher::Run(HANDLE ready) {
  // The Windows drive is armed before the start returns; the other drives are walked a few
  // folders at a time in between the changes already coming in.
  if (!m_roots.empty()) ArmTree(m_roots[0], 0, false);
  SetEvent(ready);
  for (size_t drive = 1; drive < m_roots.size(); ++drive) {
    std::deque<std::wstring> pending{m_roots[drive]};
    while (ArmFolders(pending, drive, false, kFoldersPerStep))
      if (WaitForSingleObjectEx(m_stop.Get(), 0, TRUE) == WAIT_OBJECT_0) return CloseAll();
  }
  while (WaitForSingleObjectEx(m_stop.Get(), INFINITE, TRUE) != WAIT_OBJECT_0) {
  }
  CloseAll();
}

std::wstring FlWatcher::Key(const std::wstring& path) {
  std::wstring key = path;
  if (!key.empty()) CharUpperBuffW(&key[0], static_cast<DWORD>(key.size()));
  return key;
}

void FlWatcher::ArmTree(const std::wstring& top, size_t drive, bool reportFiles) {
  std::deque<std::wstring> pending{top};
  ArmFolders(pending, drive, reportFiles, kMaxFoldersPerDrive);
}

bool FlWatcher::ArmFolders(std::deque<std::wstring>& pending, size_t drive, bool reportFiles,
                           size_t count) {
  for (; count > 0 && !pending.empty(); --count) {
    if (m_foldersPerDrive[drive] >= kMaxFoldersPerDrive) return false;
    const std::wstring folder = std::move(pending.front());
    pending.pop_front();
    if (m_options.IsExcluded(folder) || m_watches.count(Key(folder)) != 0) continue;
    if (Arm(folder, drive) == nullptr) continue;
    ForEachEntry(
        folder,
        [&](const std::wstring& file) {
          if (reportFiles) Report(file);
        },
        [&](const std::wstring& sub) { pending.push_back(sub); });
  }
  return !pending.empty() && m_foldersPerDrive[drive] < kMaxFoldersPerDrive;
}

FlWatcher::Watch* FlWatcher::Arm(const std::wstring& folder, size_t drive) {
  auto watch = std::make_unique<Watch>();
  watch->owner = this;
  watch->path = folder;
  watch->drive = drive;
  watch->folder = ZynKernelHandle(CreateFileW(
      folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
  if (!watch->folder || !Issue(*watch)) return nullptr;
  ++m_foldersPerDrive[drive];
  Watch* armed = watch.get();
  m_watches[Key(folder)] = std::move(watch);
  return armed;
}

bool FlWatcher::Issue(Watch& watch) {
  watch.overlapped = OVERLAPPED{};
  return ReadDirectoryChangesW(watch.folder.Get(), watch.buffer, sizeof watch.buffer, FALSE,
                               kNotifyFilter, nullptr, &watch.overlapped, &FlWatcher::Completed) !=
         FALSE;
}

void CALLBACK FlWatcher::Completed(DWORD error, DWORD bytes, OVERLAPPED* overlapped) {
  Watch* watch = reinterpret_cast<Watch*>(overlapped);
  watch->owner->OnCompleted(*watch, error, bytes);
}

void FlWatcher::OnCompleted(Watch& watch, DWORD error, DWORD bytes) {
  const std::wstring key = Key(watch.path);
  if (watch.closing || (error != ERROR_SUCCESS && error != ERROR_NOTIFY_ENUM_DIR)) {
    --m_foldersPerDrive[watch.drive];
    m_watches.erase(key);  // its I/O has ended: nothing writes into the buffer any more
    return;
  }
  if (bytes == 0) {
    // The changes did not fit into the buffer: every file of the folder may have changed.
    ReportFiles(watch.path);
  } else {
    // Copy the records first: handling them may arm or close watches, and this one is re-issued
    // into the same buffer.
    std::vector<std::pair<DWORD, std::wstring>> changes;
    const BYTE* next = watch.buffer;
    const BYTE* end = watch.buffer + (bytes < sizeof watch.buffer ? bytes : sizeof watch.buffer);
    for (;;) {
      const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(next);
      const size_t nameOffset = offsetof(FILE_NOTIFY_INFORMATION, FileName);
      if (next + nameOffset > end || next + nameOffset + record->FileNameLength > end) break;
      changes.emplace_back(record->Action,
                           Child(watch.path, std::wstring(record->FileName,
                                                          record->FileNameLength / sizeof(WCHAR))));
      if (record->NextEntryOffset == 0) break;
      next += record->NextEntryOffset;
    }
    for (const auto& change : changes) OnChange(watch, change.first, change.second);
  }
  // OnChange may have closed this very watch (its own folder moved away).
  const auto it = m_watches.find(key);
  if (it != m_watches.end() && !it->second->closing && !Issue(*it->second)) {
    --m_foldersPerDrive[watch.drive];
    m_watches.erase(it);
  }
}

void FlWatcher::OnChange(Watch& watch, DWORD action, const std::wstring& path) {
  switch (action) {
    case FILE_ACTION_REMOVED:
    case FILE_ACTION_RENAMED_OLD_NAME:
      CloseTree(path);
      return;
    case FILE_ACTION_ADDED:
    case FILE_ACTION_RENAMED_NEW_NAME:
    case FILE_ACTION_MODIFIED: {
      const DWORD attributes = GetFileAttributesW(path.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) return;
      if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) Report(path);
      else if (action != FILE_ACTION_MODIFIED && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        ArmTree(path, watch.drive, true);
      return;
    }
    default:
      return;
  }
}

void FlWatcher::Report(const std::wstring& file) {
  if (m_options.IsExcluded(file)) return;
  FlRequest request;
  request.flags = kFlRequestChangedFile;
  request.path = file;
  m_scanner.Submit(std::move(request));
}

void FlWatcher::ReportFiles(const std::wstring& folder) {
  ForEachEntry(folder, [this](const std::wstring& file) { Report(file); },
               [](const std::wstring&) {});
}

// Ends the watches of a folder that went away and of everything below it; each is freed when
// its cancelled read comes back.
void FlWatcher::CloseTree(const std::wstring& top) {
  const std::wstring topKey = Key(top);
  // Every key that begins with topKey sorts in one run from topKey on; not all of them are
  // below it ("C:\A B" lies between "C:\A" and "C:\A\B").
  for (auto it = m_watches.lower_bound(topKey);
       it != m_watches.end() && it->first.compare(0, topKey.size(), topKey) == 0; ++it) {
    if (it->first != topKey && !IsUnder(it->first, topKey)) continue;
    it->second->closing = true;
    CancelIo(it->second->folder.Get());
  }
}

void FlWatcher::CloseAll() {
  // Closing a folder ends the read outstanding on it; its completion routine then frees it.
  for (auto& entry : m_watches) {
    entry.second->closing = true;
    CancelIo(entry.second->folder.Get());
    entry.second->folder.Reset();
  }
  for (int round = 0; round < kDrainRounds && !m_watches.empty(); ++round)
    SleepEx(kDrainStepMs, TRUE);
  // A read that did not come back by now never writes into its buffer: that happens only in its
  // completion routine, on this thread, which waits alertably no more.
  m_watches.clear();
}
