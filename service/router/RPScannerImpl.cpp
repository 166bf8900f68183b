/*
 * Connects a scan task engine with a client's callback: client calls queue work on m_ZynScanner or
 * m_pListTasks, and engine events come back as state, error and object reports. OnScanObject
 * passes an object to the list tasks during a list scan and otherwise to ReportObject, which
 * checks threats against the white lists, fills m_record and calls the callback. m_recordLock
 * covers filling the record, m_mainLock the last path, and m_callbackLock the callback pointer
 * with its number of running calls.
 */
#include "RPScannerImpl.h"

#include <BoundedText.h>
#include <SystemFunctions.h>
#include <shlwapi.h>

#include <cstring>
#include <cwchar>

#include "ThreatNames.h"

namespace {

// Takes the place of the engine's verdict in m_record.state when a threat turns out to be
// white-listed.
constexpr int32_t kStateWhite = 11;
constexpr wchar_t kSystemObject[] = L"<System>";

bool IsThreatVerdict(DWORD verdict) { return verdict == 3 || verdict == 4; }
// Objects of these kinds carry one combined text in `name`, which CleanRegistryItemText can split
// into a short and a full text.
bool HasCombinedName(DWORD kind) { return kind == 2 || kind == 3; }
LPCWSTR TextOrEmpty(LPCWSTR text) { return text ? text : L""; }

bool IsFolder(LPCWSTR path) {
  const DWORD attributes = GetFileAttributesW(path);
  // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a path that doesn't exist
  // would pass for a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

CRPScanner_Impl::CRPScanner_Impl(I_RPOutInterface* output, volatile LONG* scannerState,
                                 IScanSettingsTarget* coordinator, const RPScannerParts& parts)
    : m_pOutput(output), m_pCoordinator(coordinator) {
  std::memset(&m_record, 0, sizeof(m_record));
  std::memset(&m_extra, 0, sizeof(m_extra));
  m_ZynScanner = parts.makeTasks(scannerState);
  m_pListTasks = parts.makeListTasks(*this);
  // Events are connected last, when the list tasks they are passed on to exist.
  m_ZynScanner->SetEvents(this, 0);
}

CRPScanner_Impl::~CRPScanner_Impl() {
  m_ZynScanner->SetEvents(nullptr, 0);
  // The task engine's threads end first: they call into the list tasks.
  m_ZynScanner.reset();
  m_pListTasks.reset();
}

bool CRPScanner_Impl::EndTasks() {
  m_ZynScanner->SetEvents(nullptr, 0);
  return m_ZynScanner->Shutdown();
}

// An existing cell is kept, so repeated calls don't make a second cache.
void CRPScanner_Impl::CreateWhiteCache() {
  if (m_pOutput && !m_pCacheCell)
    m_pCacheCell = m_pOutput->CreateAVCache();
}

void CRPScanner_Impl::SetCallback(I_RPScannerCallback* callback) {
  std::unique_lock<std::mutex> lock(m_callbackLock);
  m_pCallback = callback;
  // Waits for calls already running on the old pointer, so the old callback can be destroyed once
  // this returns. It must not be called from inside a callback, as it would then wait for its own
  // caller. The wait gives up the lock, which lets InvokeCallback lower the count.
  m_callbacksEnded.wait(lock, [this] { return m_callsInFlight == 0; });
}

// The pointer is read and the call counted under one lock, so SetCallback can't miss a call about
// to start. The call itself runs without the lock, which lets the callback use this object. The
// result is 0 when no callback is set.
template <typename Call>
int CRPScanner_Impl::InvokeCallback(Call call) {
  I_RPScannerCallback* callback;
  {
    std::lock_guard<std::mutex> lock(m_callbackLock);
    callback = m_pCallback;
    if (!callback)
      return 0;
    ++m_callsInFlight;
  }
  const int result = call(*callback);
  {
    std::lock_guard<std::mutex> lock(m_callbackLock);
    --m_callsInFlight;
  }
  m_callbacksEnded.notify_all();
  return result;
}

bool CRPScanner_Impl::HasCallback() {
  std::lock_guard<std::mutex> lock(m_callbackLock);
  return m_pCallback != nullptr;
}

// Drops a path only when it repeats the one just before it, ignoring case: of A, a, B, A the
// second is refused. An empty path is refused while no path is stored.
bool CRPScanner_Impl::AcceptLastPath(LPCWSTR path) {
  CSingleLock lock(&m_mainLock, TRUE);
  if (StrCmpIW(m_strLastPath, path) == 0)
    return false;
  m_strLastPath = path;
  return true;
}

int CRPScanner_Impl::AddScanPath(const wchar_t* path) {
  if (path && AcceptLastPath(path))
    m_ZynScanner->AddPath(path);
  return 0;
}

int CRPScanner_Impl::LoadScanList(const wchar_t* listFile) {
  if (listFile)
    m_pListTasks->LoadScanList(listFile);
  return 0;
}

int CRPScanner_Impl::LoadScanList2(const wchar_t* listFile) {
  if (listFile)
    m_pListTasks->LoadScanList2(listFile);
  return 0;
}

int CRPScanner_Impl::AddScanItem(const wchar_t* text, const ScanItemBlock* block) {
  if (text && block)
    m_pListTasks->AddScanItem(text, *block);
  return 0;
}

int CRPScanner_Impl::SetClientPid(DWORD processId) {
  m_ZynScanner->SetClientPid(processId);
  return 0;
}

int CRPScanner_Impl::StartScan(int scanType) {
  // The type is set before the task is queued because the task may start at once, and OnScanObject
  // tells a list scan by it.
  m_ZynScanner->SetEvents(this, scanType);
  switch (scanType) {
    case 1:
      m_ZynScanner->QueueQuick();
      break;
    case 2:
      m_ZynScanner->QueueFull();
      break;
    case 3:
      m_ZynScanner->QueueCustom();
      break;
    case 4:
      m_ZynScanner->QueueList();
      break;
    case 5:
      m_ZynScanner->QueueEvent(kTaskPendingDeletes, 0);
      break;
    case 16:
      m_ZynScanner->QueueEvent(kTaskCloudCheck, 0);
      break;
    default:
      break;
  }
  return 0;
}

DWORD CRPScanner_Impl::IsScanning() {
  if (m_ZynScanner->GetState() != kTaskRunning)
    return 0;
  // 2 means that the file phase has begun or an object of kind 3 has been seen; 1 is a running
  // task before that.
  return (m_bFilePhase || m_bKind3) ? 2 : 1;
}

int CRPScanner_Impl::Pause() {
  m_ZynScanner->Pause();
  return 0;
}

int CRPScanner_Impl::Resume() {
  m_ZynScanner->Resume();
  return 0;
}

int CRPScanner_Impl::Stop() {
  m_ZynScanner->Stop();
  // A cloud query on its way ends only when its cache is restarted.
  if (m_pOutput && m_pCacheCell && m_pListTasks->IsCloudQueryRunning())
    m_pOutput->RestartAVCache(m_pCacheCell);
  return 0;
}

int CRPScanner_Impl::StopAll() {
  // The queue is emptied first, or the next waiting task could start as soon as the current one
  // stops.
  m_ZynScanner->ClearCommands();
  return Stop();
}

DWORD CRPScanner_Impl::IsIdle() {
  const LONG state = m_ZynScanner->GetState();
  // Answers 1 in all states but these two, also while a scan is running; IsScanning tells whether
  // one is.
  return (state == kTaskNoEngine || state == kTaskEngineUnavailable) ? 0 : 1;
}

CString CRPScanner_Impl::CurrentObjectPath() const {
  CSingleLock lock(&m_recordLock, TRUE);
  // A split record already has the short text in `path`. Otherwise the combined name is cleaned
  // here, so that SkipFile compares with the short text.
  if (!m_record.split && HasCombinedName(m_record.kind)) {
    CString shortText, fullText;
    CleanRegistryItemText(m_record.name, shortText, fullText);
    return shortText;
  }
  return CString(m_record.path);
}

int CRPScanner_Impl::SkipFile(const wchar_t* path) {
  // The comparison is exact, including case. A request that arrives after the record has moved on
  // to another object does nothing.
  if (path && std::wcscmp(CurrentObjectPath(), path) == 0)
    m_ZynScanner->AbortCurrentObject();
  return 0;
}

int CRPScanner_Impl::LoadPluginsList(const PluginListBlock* block) {
  if (block)
    m_pListTasks->LoadPluginsList(*block);
  return 0;
}

int CRPScanner_Impl::OnSettingsChanged() {
  if (m_pCoordinator)
    m_pCoordinator->OnSettingsChanged();
  return 0;
}

int CRPScanner_Impl::OnUserWhiteListUpdated() {
  if (m_pCoordinator)
    m_pCoordinator->OnUserWhiteListUpdated();
  return 0;
}

int CRPScanner_Impl::ReloadOptions() {
  if (m_pCoordinator)
    m_pCoordinator->ReloadOptions();
  return 0;
}

int CRPScanner_Impl::GetServicePid() {
  // Stores the id only while the field is still 0, so calls from several threads agree on the
  // value.
  InterlockedCompareExchange(&m_dwServicePid, static_cast<LONG>(GetCurrentProcessId()), 0);
  return m_dwServicePid;
}

BOOL CRPScanner_Impl::WantObjectCallback() { return TRUE; }

BOOL CRPScanner_Impl::WantProgressCallback() { return FALSE; }

void CRPScanner_Impl::OnScanObject(BDEngineResult* object, int* answer, int context) {
  if (!object || !answer)
    return;
  // Tested before the callback, so a stop is answered even when no callback is set.
  if (m_ZynScanner->IsStopRequested()) {
    *answer = 1;
    return;
  }
  // The test of m_pOutput also protects CheckWhiteLists, which uses it without a test of its own.
  // The answer is left as it came.
  if (!HasCallback() || !m_pOutput)
    return;
  if (context == kListScanType)
    m_pListTasks->ListObject(*object, answer);
  else
    ReportObject(*object, answer);
}

void CRPScanner_Impl::OnEngineProgress(DWORD, DWORD, DWORD, DWORD, int) {}

void CRPScanner_Impl::OnStateChanged(int previous, int current, const void*) {
  const ScanStateChange change = {previous, current};
  InvokeCallback([&](I_RPScannerCallback& callback) { return callback.OnScanState(&change); });
}

void CRPScanner_Impl::OnReset(DWORD command) {
  {
    CSingleLock lock(&m_recordLock, TRUE);
    std::memset(&m_record, 0, sizeof(m_record));
  }
  m_total = 0;
  m_objects = m_files = 0;
  InterlockedExchange(&m_bFilePhase, 0);
  InterlockedExchange(&m_bKind3, 0);
  // Kept for BeforeFile and AfterFile, which choose by it between the list tasks and the plain
  // route.
  InterlockedExchange(&m_dwTaskCommand, static_cast<LONG>(command));
}

void CRPScanner_Impl::OnFileScanBegin() { InterlockedExchange(&m_bFilePhase, 1); }

void CRPScanner_Impl::OnSizeCounter(DWORD low, DWORD high, BOOL) {
  // Widened before the shift, or the high half would be lost: high 1 and low 0 give 4294967296.
  m_total = (static_cast<ULONGLONG>(high) << 32) | low;
}

void CRPScanner_Impl::OnFinished(DWORD command) {
  {
    CSingleLock lock(&m_mainLock, TRUE);
    // Forgetting the last path lets the same path be added again after the task.
    m_strLastPath.Empty();
  }
  m_pListTasks->OnTaskFinished(command);
}

void CRPScanner_Impl::OnEngineInfo(DWORD, DWORD, time_t) {}

int CRPScanner_Impl::OnEvent(DWORD command, int) {
  if (command == kTaskCloudCheck)
    return m_pListTasks->CloudCheckResults();
  if (command == kTaskPendingDeletes) {
    m_pListTasks->RunPendingDeletes();
    return 0;
  }
  return static_cast<int>(command) - static_cast<int>(kTaskPendingDeletes);
}

void CRPScanner_Impl::OnError(int code) {
  const ScanErrorCode error = code;
  InvokeCallback([&](I_RPScannerCallback& callback) { return callback.OnScanError(&error); });
}

bool CRPScanner_Impl::BeforeFile(LPCWSTR path) {
  if (static_cast<DWORD>(m_dwTaskCommand) == kTaskList)
    return m_pListTasks->BeforeFile(path);
  return m_pOutput && m_pOutput->IsPathInUserWhiteList(path);
}

bool CRPScanner_Impl::AfterFile(LPCWSTR path) {
  if (static_cast<DWORD>(m_dwTaskCommand) == kTaskList)
    return m_pListTasks->AfterFile(path);
  return true;
}

// An object whose path is "<System>" is dropped only if its name is the same text. That path is
// never looked up on disk; other paths are dropped when they are existing folders.
bool CRPScanner_Impl::IsDroppedObject(const BDEngineResult& object) const {
  if (object.kind != 0)
    return false;
  const LPCWSTR path = TextOrEmpty(object.path);
  if (std::wcscmp(path, kSystemObject) == 0)
    return std::wcscmp(TextOrEmpty(object.name), kSystemObject) == 0;
  return IsFolder(path);
}

bool CRPScanner_Impl::CheckWhiteLists(const CString& path, const CString& name, LPCWSTR threat,
                                      int* answer, bool* stopped) {
  bool white = m_pOutput->IsPathInUserWhiteList(path) != FALSE;
  // `stopped` tells the caller that this false means a stop and not an object that isn't white.
  if (m_ZynScanner->IsStopRequested()) {
    *answer = 1;
    *stopped = true;
    return false;
  }
  if (!white)
    white = m_pOutput->IsInArfpList(name, CString(TextOrEmpty(threat))) != FALSE;
  // An archive is judged by the first two lists alone and is never passed to the white-list
  // library.
  if (white || IsArchiveName(path))
    return white;
  DWORD verdict = 0, cloud = 0, size = 0;
  WListQueryRecord* query =
      m_pOutput->QueryLocalWList(m_pCacheCell, path, nullptr, &verdict, &cloud, &size);
  // Without a record the object is not white, and m_bNeedsExtra stays false as ReportObject set
  // it.
  if (!query)
    return false;
  white = verdict != 0;
  m_bNeedsExtra = cloud != 0;
  if (m_bNeedsExtra) {
    // The smallest of three sizes, so the copy neither reads past the record nor writes past
    // m_extra.data.
    const DWORD length = std::min<DWORD>(
        {size, static_cast<DWORD>(sizeof(WListQueryRecord)), sizeof(m_extra.data)});
    std::memcpy(m_extra.data, query, length);
    m_extra.length = length;
  }
  m_pOutput->FreeBuffer(query);
  return white;
}

void CRPScanner_Impl::ReportObject(const BDEngineResult& object, int* answer) {
  // Dropped before the counters are raised, so these objects are neither counted nor reported.
  if (IsDroppedObject(object))
    return;
  if (object.kind == 3)
    InterlockedExchange(&m_bKind3, 1);
  ++m_objects;
  m_files = m_ZynScanner->GetFileCounter();
  m_bWhite = m_bNeedsExtra = false;
  CString path(TextOrEmpty(object.path)), name(TextOrEmpty(object.name));
  bool split = false;
  if (IsThreatVerdict(object.verdict)) {
    std::memset(&m_extra, 0, sizeof(m_extra));
    CString shortText, fullText;
    // After a split the lists are asked about the two separate texts. If it fails, the original
    // path and name are used.
    if (HasCombinedName(object.kind) && CleanRegistryItemText(object.name, shortText, fullText)) {
      path = shortText;
      name = fullText;
      split = true;
    }
    bool stopped = false;
    m_bWhite = CheckWhiteLists(path, name, object.threat, answer, &stopped);
    if (stopped)
      return;
  }
  // The list checks can take a while, so a stop that came in meanwhile is caught before anything
  // is reported.
  if (m_ZynScanner->IsStopRequested()) {
    *answer = 1;
    return;
  }
  FillRecord(object, split ? static_cast<LPCWSTR>(path) : nullptr,
             split ? static_cast<LPCWSTR>(name) : nullptr);
  // Has to follow FillRecord, which writes the whole record anew. The threat name is cleared so
  // that a white object isn't shown with one.
  if (m_bWhite) {
    CSingleLock lock(&m_recordLock, TRUE);
    m_record.state = kStateWhite;
    m_record.threat[0] = L'\0';
  }
  const CloudQueryBlock* extra = (!m_bWhite && m_bNeedsExtra) ? &m_extra : nullptr;
  // The record lock is not held here, so the callback can call SkipFile. What it returns has no
  // effect on the answer.
  InvokeCallback(
      [&](I_RPScannerCallback& callback) { return callback.OnScanProgress(&m_record, extra); });
  *answer = 0;
}

void CRPScanner_Impl::FillRecord(const BDEngineResult& object, LPCWSTR splitPath,
                                 LPCWSTR splitName) {
  CSingleLock lock(&m_recordLock, TRUE);
  // Starting from zero keeps texts of the previous object out of fields that are set to something
  // shorter.
  std::memset(&m_record, 0, sizeof(m_record));
  m_record.size = sizeof(m_record);
  m_record.objects = m_objects;
  m_record.files = m_files;
  m_record.total = m_total;
  m_record.filePhase = m_bFilePhase ? 1 : 0;
  m_record.kind = object.kind;
  m_record.engineValue = object.valueB;
  m_record.state = static_cast<int32_t>(object.verdict);
  m_record.action = object.action;
  // Both texts are needed; with just one, the object's own path and name are copied and `split`
  // stays 0.
  if (splitPath && splitName) {
    m_record.split = 1;
    CopyBoundedText(m_record.path, splitPath);
    CopyBoundedText(m_record.name, splitName);
  } else {
    CopyBoundedText(m_record.path, object.path);
    CopyBoundedText(m_record.name, object.name);
  }
  CopyBoundedText(m_record.threat, object.threat);
}

int CRPScanner_Impl::SendFileResult() {
  return InvokeCallback(
      [&](I_RPScannerCallback& callback) { return callback.OnFileResult(&m_record); });
}

int CRPScanner_Impl::SendItemsProcessed(const NetQueryBatchResult& result) {
  return InvokeCallback(
      [&](I_RPScannerCallback& callback) { return callback.OnItemsProcessed(&result); });
}
