// What each on-demand scan looks at, and the walk over it: the engine's system areas, the process
// step, the roots of the fixed drives, then the queued paths (folders recursively, files one by
// one), with the folder rules of NT 6 and the impersonation of the client's user.
#include <shlwapi.h>

#include "IScanTaskEvents.h"
#include "ScanTaskEngine.h"
#include "ZynHandle.h"

namespace {

constexpr int kMaxPath = 260;
constexpr int kKindDriveRoots = 1;
constexpr int kKindProcesses = 6;

// Both ends count: 2 and 5 are threats, 1 and 6 are not.
bool IsThreatVerdict(DWORD verdict) { return verdict >= 2 && verdict <= 5; }

// The attributes are reset first because DeleteFileW refuses a read-only file. The delayed delete
// is asked for whatever DeleteFileW answered, so that a file still in use can go at the next
// restart.
void RemoveForGood(const wchar_t* path) {
  if (!path || !*path) return;
  SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path);
  MoveFileExW(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

}  // namespace

// Left(3) takes the drive root: "C:\Windows\System32" gives "C:\". The process step looks below
// these folders.
void CZynScanner::BuildRootList() {
  const CString system = m_system.SystemFolder();
  m_rootList = {system.Left(3), system + L"\\drivers", system, m_system.WindowsFolder(), m_system.TempFolder()};
}

// Before NT 6 the list stays empty and ScanFolder applies no rule. On NT 6 "Documents and
// Settings" is a link to "Users", so skipping it avoids walking the profiles twice.
void CZynScanner::BuildFolderRules() {
  if (!m_nt6) return;
  const CString root = m_system.WindowsDriveRoot();
  m_folderRules = {{root + L"ProgramData", kRuleSkip},
                   {root + L"Users", kRuleImpersonate},
                   {root + L"Documents and Settings", kRuleSkip}};
}

void CZynScanner::QueueDriveRoots() {
  for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
    const CString root = m_system.DriveRoot(letter);
    const UINT type = m_system.DriveType(root);
    if (type == DRIVE_FIXED || type == DRIVE_REMOVABLE) CScanTaskBase::AddPath(root);
  }
}

void CZynScanner::QueueFolderFiles(const CString& folder) {
  CFileFind finder;
  BOOL more = finder.FindFile(folder + L"\\*");
  while (more) {
    // CFileFind needs this call before the entry can be read; its result tells whether another
    // follows, so the last entry is still handled after a FALSE.
    more = finder.FindNextFile();
    if (!finder.IsDirectory()) CScanTaskBase::AddPath(finder.GetFilePath());
  }
}

// Without an engine instance or a receiver nothing is changed and the answer is false; callers
// then leave out the engine calls that need the context pair.
bool CZynScanner::InstallEvents(IScanTaskEvents* events, int context) {
  CSingleLock lock(&EngineCallbackLock(), TRUE);
  if (!HasInstance() || !events) return false;
  m_engine->events = events;
  m_engine->pair = EngineContextPair{context, events};
  const BDCallbacks callbacks{events->WantObjectCallback() ? EngineObjectCallback : nullptr,
                              events->WantProgressCallback() ? EngineProgressCallback : nullptr};
  m_engine->engine->SetCallbacks(m_engine->instance, &callbacks);
  return true;
}

void CZynScanner::ReportStep(DWORD kind, IScanTaskEvents* events) {
  if (!events) return;
  BDEngineResult object = {};
  object.kind = kind;
  object.path = object.name = object.threat = L"";
  int answer = 0;
  events->OnScanObject(&object, &answer, 0);
}

// Without a receiver only the system areas are left out; the later steps still run. A stop seen
// between the steps ends the rest.
void CZynScanner::ScanSystemAreasAndPaths() {
  IScanTaskEvents* events = m_events.GetEvents();
  // During the system areas the objects carry this engine as their context.
  const bool engine = InstallEvents(events, static_cast<int>(reinterpret_cast<INT_PTR>(this)));
  WaitWhilePaused();
  if (m_stop) return;
  if (engine) {
    m_engine->engine->ScanSystemAreas(m_engine->instance, 0, &m_engine->pair);
    {
      // This object's address was the context for the system areas only; from here on objects
      // carry the scan type.
      CSingleLock lock(&EngineCallbackLock(), TRUE);
      m_engine->pair.context = m_events.GetType();
    }
    m_engine->engine->ApplyOptions(m_engine->instance, &m_engine->pair);
  }
  EngineOptions options;
  GetParameters(options);
  if (options.words[kOptionProcesses]) {
    ReportStep(kKindProcesses, events);
    ProcessScan(m_rootList, *this);
  }
  if (options.words[kOptionDriveRoots]) {
    ReportStep(kKindDriveRoots, events);
    if (!ScanDriveRoots()) return;
  }
  WaitWhilePaused();
  if (m_stop) return;
  // The count copies the queue, so it must start before ScanPathList takes paths out of it.
  StartPrecount();
  ScanPathList();
}

bool CZynScanner::ScanDriveRoots() {
  for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
    WaitWhilePaused();
    if (m_stop) return false;
    const CString root = m_system.DriveRoot(letter);
    if (m_system.DriveType(root) == DRIVE_FIXED && HasInstance())
      m_engine->engine->ScanPath(m_engine->instance, root, 0, nullptr);
  }
  return true;
}

void CZynScanner::ScanPathList() {
  IScanTaskEvents* events = m_events.GetEvents();
  if (InstallEvents(events, m_events.GetType()))
    m_engine->engine->ApplyOptions(m_engine->instance, &m_engine->pair);
  if (events) events->OnFileScanBegin();
  InterlockedExchange64(&m_fileCounter, 0);
  CString path;
  while (PopPath(path)) {
    if (m_stop) break;
    WaitWhilePaused();
    // Checked again because Stop also wakes a paused task.
    if (m_stop) return;
    // The walk adds its own backslash: "D:\" becomes "D:" and is searched as "D:\*.*".
    if (path.GetLength() > 0 && path[path.GetLength() - 1] == L'\\') path = path.Left(path.GetLength() - 1);
    const BOOL impersonating = IsNetworkPath(path, m_system) && BeginImpersonation();
    ScanTarget(path);
    if (impersonating) EndImpersonation();
  }
}

void CZynScanner::ScanTarget(const CString& path) {
  if (PathIsDirectoryW(path))
    ScanFolder(path);
  else
    ScanOneFile(path);
}

// Matches by prefix, ignoring case, so a rule also covers what lies below its folder; the first
// match wins.
const CZynScanner::FolderRuleEntry* CZynScanner::FindFolderRule(const CString& path) const {
  for (const FolderRuleEntry& rule : m_folderRules)
    if (StrCmpNIW(path, rule.folder, rule.folder.GetLength()) == 0) return &rule;
  return nullptr;
}

// Impersonation begun at a folder with a rule covers its whole subtree: deeper calls find
// m_impersonating set, look up no rule and leave the revert to the call that began it.
void CZynScanner::ScanFolder(const CString& path) {
  BOOL began = FALSE;
  if (!m_impersonating && m_nt6) {
    if (const FolderRuleEntry* rule = FindFolderRule(path)) {
      if (rule->rule == kRuleSkip) return;
      began = BeginImpersonation();
    }
  }
  WalkFolder(path);
  if (began) EndImpersonation();
}

void CZynScanner::WalkFolder(const CString& path) {
  const int length = path.GetLength();
  // Leaves room for "\*.*" and the ending null: a folder path of 254 characters is walked, one of
  // 255 is not.
  if (length + 5 >= kMaxPath) return;
  CFileFind finder;
  BOOL more = finder.FindFile(path + L"\\*.*");
  while (more && !m_stop) {
    more = finder.FindNextFile();
    const CString name = finder.GetFileName();
    if (name.IsEmpty() || finder.IsDots()) continue;
    // The 1 is the backslash: below a folder path of 250 characters a name of 8 gives 259 and
    // passes, a name of 9 gives 260 and is skipped.
    if (name.GetLength() + length + 1 >= kMaxPath) continue;
    const CString child = path + L"\\" + name;
    if (finder.IsDirectory())
      ScanFolder(child);
    else
      ScanOneFile(child);
  }
}

// When BeforeFile answers true the file is neither opened here nor counted, but AfterFile still
// follows.
void CZynScanner::ScanOneFile(const CString& path) {
  IScanTaskEvents* events = m_events.GetEvents();
  if (!events || !events->BeforeFile(path)) {
    // The open that proves the file readable is the one the engine reads it through.
    const ZynKernelHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file.IsValid()) {
      InterlockedIncrement64(&m_fileCounter);
      if (HasInstance()) m_engine->engine->ScanHandle(m_engine->instance, file.Get(), path, 0, nullptr);
    }
  }
  if (events) events->AfterFile(path);
}

// FALSE also when impersonation is already on, so that a caller reverts only what it began itself.
BOOL CZynScanner::BeginImpersonation() {
  const DWORD client = static_cast<DWORD>(m_clientPid);
  if (client == 0 || m_impersonating) return FALSE;
  m_impersonating = m_impersonator.ImpersonateProcessUser(client);
  return m_impersonating;
}

void CZynScanner::EndImpersonation() {
  if (!m_impersonating) return;
  m_impersonating = FALSE;
  m_impersonator.Revert();
}

// Only `second` is scanned, but a threat in it removes both files; a scan that fails removes
// nothing.
void CZynScanner::ReportProcessItem(ULONGLONG, const wchar_t* first, const wchar_t* second) {
  if (!HasInstance() || !second || !*second) return;
  BDScanResult result = {0, 0, 0, _bstr_t()};
  if (m_engine->engine->ScanFile(m_engine->instance, second, L"", 1, &result) != 0) return;
  if (!IsThreatVerdict(result.verdict)) return;
  RemoveForGood(first);
  RemoveForGood(second);
}

// Any earlier count is ended first. GetScanParameters leaves texts[2] without a string, which
// CString takes as empty: no exclusions.
void CZynScanner::StartPrecount() {
  KillPrecountThread();
  EngineOptions options;
  GetParameters(options);
  PrecountJob job{CopyPathQueue(), static_cast<const wchar_t*>(options.texts[0]),
                  static_cast<const wchar_t*>(options.texts[2]), static_cast<DWORD>(m_clientPid)};
  CSingleLock lock(&m_precountLock, TRUE);
  if (!m_precount) m_precount = std::make_unique<CPrecount>(std::move(job), m_events, m_stop, m_system);
}
