/*
 * Carries out the list tasks: it collects listed files, pending deletions and cloud records from
 * the commands, then works through them when the scan task runs. For a listed file the walk calls
 * BeforeFile, which checks, quarantines, and cleans or deletes it, and AfterFile, which sends the
 * result. The engine's reports come back through ListObject during those scans and write into the
 * same current record. The quarantine name ties the steps together: while it is null, objects are
 * just examined. The queues and the threat map are guarded by m_lock, which is released before
 * slow work such as scans and cloud queries.
 */
#include "ListTasks.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstring>

#include "IZynScanner.h"
#include "Md5ListFile.h"
#include "ScannedFile.h"
#include "ThreatNames.h"
#include "SystemFunctions.h"
#include "ToKillList.h"

namespace {

const wchar_t kQuarantineSource[] = L"Zyn杀毒";
constexpr int kQuarantineAttempts = 2;
constexpr DWORD kQuarantineRetryMs = 500;
constexpr DWORD kWaitStepMs = 100;

// The quarantine status when nothing failed, or a failure not named below.
constexpr DWORD kStatusOther = 2;
// Zero is a failure here. Success is told by a non-null quarantine name, not by the status.
constexpr DWORD kStatusTooLarge = 0;
constexpr DWORD kStatusDiskFull = 1;
constexpr DWORD kStatusMissing = 4;

// Results of a listed file (the record's state in command 19).
constexpr int32_t kResultKept = 0;
constexpr int32_t kResultDisinfected = 2;
constexpr int32_t kResultDeleted = 5;
constexpr int32_t kResultStoreFailed = -100;
constexpr int32_t kResultDiskFull = -101;
constexpr int32_t kResultTooLarge = -102;

// No result is sent for a file whose handling a stop ended.
constexpr int32_t kNoResult = INT32_MIN;

// The engine's answers: leave the object, or disinfect it.
constexpr int kAnswerLeave = 1;
constexpr int kAnswerDisinfect = 2;

bool IsThreat(DWORD verdict) { return verdict == 3 || verdict == 4; }

int32_t ResultOfStatus(DWORD status) {
  switch (status) {
    case kStatusTooLarge:
      return kResultTooLarge;
    case kStatusDiskFull:
      return kResultDiskFull;
    // A file that vanished before it could be stored needs no more handling, so it counts as
    // deleted.
    case kStatusMissing:
      return kResultDeleted;
    default:
      return kResultStoreFailed;
  }
}

}  // namespace

std::unique_ptr<IScanListTasks> CreateScanListTasks(IScanListOwner& owner) {
  return std::make_unique<CScanListTasks>(owner, IsInternetConnected);
}

CScanListTasks::CScanListTasks(IScanListOwner& owner, std::function<BOOL()> isOnline, IListTaskSystem& system)
    : m_owner(owner), m_isOnline(std::move(isOnline)), m_system(system), m_quarantineStatus(kStatusOther) {}

CScanListTasks::~CScanListTasks() {
  ReleaseQuarantineName();
  FreeCloudRecords(m_cloudRecords);
}

void CScanListTasks::LoadScanList(LPCWSTR listFile) { ReadList(listFile, &CScanListTasks::AddListEntry); }

void CScanListTasks::LoadScanList2(LPCWSTR listFile) { ReadList(listFile, &CScanListTasks::AddDeleteEntry); }

// The entries go through the given member function, so both commands share the reading. The list
// file is deleted even when entries were refused as repeats.
void CScanListTasks::ReadList(LPCWSTR listFile, void (CScanListTasks::*add)(const CString&, const CString&)) {
  for (const ToKillEntry& entry : ReadToKillList(listFile)) (this->*add)(entry.path, entry.threat);
  DeleteFileW(listFile);
}

// A path equal to the last accepted one is dropped before it is queued. The threat name is kept by
// path, because the walk later hands back nothing but the path.
void CScanListTasks::AddListEntry(const CString& path, const CString& threat) {
  if (!m_owner.AcceptLastPath(path)) return;
  m_owner.Tasks().AddPath(path);
  CSingleLock lock(&m_lock, TRUE);
  m_threats[path] = threat;
}

void CScanListTasks::AddDeleteEntry(const CString& path, const CString& threat) {
  if (!m_owner.AcceptLastPath(path)) return;
  CSingleLock lock(&m_lock, TRUE);
  m_deletions.push_back(path);
  m_threats[path] = threat;
}

// The new record belongs to m_cloudRecords until FreeCloudRecords releases it. With a 592-byte
// record, a length of 100 copies 100 bytes and a length of 1000 copies 592. The handle is cleared
// after the copy, which would otherwise overwrite it.
void CScanListTasks::AddScanItem(LPCWSTR text, const ScanItemBlock& block) {
  if (!m_owner.AcceptLastPath(text)) return;
  // One query record at most, whatever the length word says; a file handle of another process
  // means nothing here, so the library reads the file by its path.
  WListQueryRecord* record = new WListQueryRecord();
  const size_t length = std::min<size_t>(block.length, sizeof(WListQueryRecord));
  std::memcpy(record, block.data, length);
  record->hFile = nullptr;
  CSingleLock lock(&m_lock, TRUE);
  m_cloudRecords.push_back(record);
}

CString CScanListTasks::ThreatOf(const CString& path) {
  CSingleLock lock(&m_lock, TRUE);
  const auto found = m_threats.find(path);
  return found == m_threats.end() ? CString() : found->second;
}

// The walk leaves the engine's scan to this: the file is scanned through the handle it is acted on.
bool CScanListTasks::BeforeFile(LPCWSTR path) {
  const CString threat = ThreatOf(path);
  // The record must be filled before the handling starts, because ListObject writes verdicts into
  // its state during the scans. The final result then replaces that state, and an empty path tells
  // AfterFile to send nothing.
  FillFileRecord(path, threat, 0);
  const int32_t result = HandleListedFile(path, threat);
  if (result == kNoResult)
    m_owner.CurrentRecord().path[0] = L'\0';  // stopped: no result for this file
  else
    m_owner.CurrentRecord().state = result;
  return true;
}

// True means the file is open and its scan through that handle gave verdict 3 or 4. On false,
// `result` is already the answer to report: 5 for a file that is gone, otherwise 0. `forced` is
// set just for a file in use.
bool CScanListTasks::MayAct(CScannedFile& file, int32_t& result, bool& forced) {
  result = kResultKept;
  forced = false;
  if (!CScannedFile::Exists(file.Path())) {
    result = kResultDeleted;
    return false;
  }
  // The client's own right is tested before the service opens the file, so a request cannot remove
  // what its user could not.
  if (!m_system.UserMayDelete(m_owner.Tasks().GetClientPid(), file.Path())) return false;
  switch (file.Open()) {
    case CScannedFile::kMissing:
      result = kResultDeleted;
      return false;
    case CScannedFile::kElsewhere:  // not the object the list names: left alone
      return false;
    case CScannedFile::kInUse:  // the engine cannot read it either
      forced = true;
      return false;
    default:
      break;
  }
  BDScanResult scanned = {0, 0, 0, _bstr_t()};
  // No quarantine name is held yet, so ListObject answers "leave" and this scan changes nothing.
  return m_owner.Tasks().ScanHandle(file.Handle(), file.Path(), &scanned) && IsThreat(scanned.verdict);
}

int32_t CScanListTasks::HandleListedFile(const CString& path, const CString& threat) {
  I_RPOutInterface* output = m_owner.Output();
  if (!output) return kResultStoreFailed;
  CScannedFile file(path);
  int32_t result = kResultKept;
  bool forced = false;
  // A file in use skips the scan and the quarantine. It is reported as 5 if ForcedDelete removes
  // it, else as 0.
  if (!MayAct(file, result, forced)) return forced && ForcedDelete(path) ? kResultDeleted : result;
  if (!Quarantine(file, threat)) return kNoResult;
  if (!m_quarantineName) return ResultOfStatus(m_quarantineStatus);
  // A "Win32." threat that is no archive is cleaned if the engine can: the copy stays.
  if (!IsArchiveName(path) && IsWin32ThreatName(threat) && file.CanWrite()) {
    file.SetAttributes(FILE_ATTRIBUTE_NORMAL);
    BDScanResult cleaned = {0, 0, 0, _bstr_t()};
    // The same scan now disinfects, because ListObject sees the quarantine name and answers 2 for
    // verdicts 3 and 4. If the last recorded state is neither 1 nor 2, the file goes on to
    // deletion.
    m_owner.Tasks().ScanHandle(file.Handle(), path, &cleaned);
    const int32_t state = m_owner.CurrentRecord().state;  // the verdict ListObject recorded last
    if (state == 1 || state == 2) return kResultDisinfected;
  }
  if (DeleteListedFile(file)) return kResultDeleted;
  output->DeleteQuarantineItem(m_quarantineName);  // the file stays: its copy is taken back
  return kResultKept;
}

// False means that a stop was requested, not that storing failed; the caller looks at the name and
// status for that. Only status 2 is tried again: a full disk (1) ends the loop at once and becomes
// -101, while two failures with status 2 take about a second and become -100.
bool CScanListTasks::Quarantine(CScannedFile& file, const CString& threat) {
  I_RPOutInterface* output = m_owner.Output();
  for (int attempt = 0; attempt < kQuarantineAttempts; ++attempt) {
    m_quarantineName =
        output->AddQuarantineFile(file.Handle(), file.Path(), kQuarantineSource, threat, &m_quarantineStatus);
    if (m_quarantineName || m_quarantineStatus != kStatusOther) break;
    if (!WaitUnlessStopped(kQuarantineRetryMs)) return false;
  }
  return true;
}

// The result travels in the verdict field. Both texts get the whole path, and no split texts are
// passed.
void CScanListTasks::FillFileRecord(const CString& path, const CString& threat, DWORD state) {
  BDEngineResult object = {};
  object.verdict = state;
  object.path = object.name = path;
  object.threat = threat;
  m_owner.FillRecord(object, nullptr, nullptr);
}

// For a verdict other than 0, 3 or 4 with a quarantine name held, the engine's answer is left as
// it came in.
void CScanListTasks::ListObject(const BDEngineResult& object, int* answer) {
  ScanProgressRecord& record = m_owner.CurrentRecord();
  record.state = static_cast<int32_t>(object.verdict);
  if (!m_quarantineName || object.verdict == 0)
    *answer = kAnswerLeave;
  else if (object.verdict == 3 || object.verdict == 4)
    *answer = kAnswerDisinfect;
}

bool CScanListTasks::AfterFile(LPCWSTR) {
  if (m_owner.CurrentRecord().path[0] != L'\0') m_owner.SendFileResult();
  // Releasing the name here makes the next file start without one, so its first scan cannot
  // disinfect. The stored copy is not touched.
  ReleaseQuarantineName();
  return true;
}

bool CScanListTasks::DeleteListedFile(CScannedFile& file) {
  // A successful call is not enough: the file counts as deleted once its path no longer exists.
  if (file.Delete()) return !CScannedFile::Exists(file.Path());
  // Our own handle is closed first so that it does not stand in the way of the deletion by path.
  file.Close();
  return ForcedDelete(file.Path());
}

// The answer comes from looking for the file afterwards, so one that was already gone also counts
// as deleted.
bool CScanListTasks::ForcedDelete(const CString& path) {
  I_RPOutInterface* output = m_owner.Output();
  if (output && CScannedFile::Exists(path) && CScannedFile::IsFolderDirect(path)) output->KillFile(path);
  return !CScannedFile::Exists(path);
}

void CScanListTasks::ReleaseQuarantineName() {
  m_quarantineStatus = kStatusOther;
  if (!m_quarantineName) return;
  if (I_RPOutInterface* output = m_owner.Output()) output->FreeString(m_quarantineName);
  m_quarantineName = nullptr;
}

int CScanListTasks::RunPendingDeletes() {
  if (!m_owner.Output()) return 0;
  std::deque<CString> paths;
  {
    CSingleLock lock(&m_lock, TRUE);
    // Taking the whole queue at once keeps the lock short, and entries added meanwhile wait for
    // the next run. Without an output object the queue stays as it was.
    paths.swap(m_deletions);
  }
  for (const CString& path : paths) {
    CScannedFile file(path);
    int32_t result = kResultKept;
    bool forced = false;
    if (MayAct(file, result, forced))
      result = DeleteListedFile(file) ? kResultDeleted : kResultKept;
    else if (forced && ForcedDelete(path))
      result = kResultDeleted;
    file.Close();
    // The result is 0 or 5 here, so the cast to DWORD does not meet the negative storing results.
    FillFileRecord(path, ThreatOf(path), static_cast<DWORD>(result));
    m_owner.SendFileResult();
  }
  return 0;
}

int CScanListTasks::CloudCheckResults() {
  // A stop at this point leaves the records in m_cloudRecords, and OnTaskFinished frees them.
  if (IsStopRequested()) return 1;
  Records records;
  {
    CSingleLock lock(&m_lock, TRUE);
    records.swap(m_cloudRecords);
  }
  SendCloudBatches(records, m_isOnline() != FALSE);
  FreeCloudRecords(records);
  return IsStopRequested() ? 1 : 0;
}

// The last batch carries the remainder. Offline, batches are still sent, with `reachable` 0 and
// zero verdicts. A stop seen after a query drops that batch's answer.
void CScanListTasks::SendCloudBatches(Records& records, bool online) {
  I_RPOutInterface* output = m_owner.Output();
  for (size_t offset = 0; offset < records.size(); offset += kCloudBatch) {
    NetQueryBatchResult result = {};
    result.reachable = online ? 1 : 0;
    result.first = static_cast<uint32_t>(offset);
    result.count = static_cast<uint32_t>(std::min<size_t>(kCloudBatch, records.size() - offset));
    if (online) {
      if (IsStopRequested()) return;
      // The flag is set around the query alone, with interlocked writes because Stop reads it on
      // another thread.
      InterlockedExchange(&m_cloudQueryRunning, 1);
      DWORD verdicts[kCloudBatch] = {};
      const BOOL ok = output && output->QueryNetWList(m_owner.CacheCell(), &records[offset], result.count, verdicts);
      InterlockedExchange(&m_cloudQueryRunning, 0);
      // Verdicts are gathered in a local array first, so a failed query sends zeros and not a
      // partly filled answer.
      if (ok) std::copy(verdicts, verdicts + result.count, result.verdict);
      if (IsStopRequested()) return;
    }
    m_owner.SendItemsProcessed(result);
  }
}

void CScanListTasks::FreeCloudRecords(Records& records) {
  I_RPOutInterface* output = m_owner.Output();
  for (WListQueryRecord* record : records) {
    if (output)
      output->FreeBuffer(record);
    else
      delete record;
  }
  records.clear();
}

bool CScanListTasks::IsStopRequested() { return m_owner.Tasks().IsStopRequested() != FALSE; }

// For 500 ms this makes five sleeps of 100 ms, with a stop check before the first and after the
// first four. A stop during the last sleep is left to the caller's next check, and a remainder
// below 100 ms is not waited for.
bool CScanListTasks::WaitUnlessStopped(DWORD milliseconds) {
  if (IsStopRequested()) return false;
  const DWORD steps = milliseconds / kWaitStepMs;
  for (DWORD step = 0; step < steps; ++step) {
    Sleep(kWaitStepMs);
    if (step + 1 < steps && IsStopRequested()) return false;
  }
  return true;
}

void CScanListTasks::OnTaskFinished(DWORD command) {
  Records records;
  {
    CSingleLock lock(&m_lock, TRUE);
    if (command == kTaskList || command == kTaskPendingDeletes) m_threats.clear();
    // This catches the records of a cloud check that stopped before taking them over. They are
    // freed after the lock is released.
    if (command == kTaskCloudCheck) records.swap(m_cloudRecords);
  }
  FreeCloudRecords(records);
}

void CScanListTasks::LoadPluginsList(const PluginListBlock& block) {
  if (block.enabled == 0) return;
  const size_t length = wcsnlen(block.fileName, sizeof(block.fileName) / sizeof(block.fileName[0]));
  // wcsnlen answers the full array size when there is no terminator, so such a name is refused, as
  // is an empty one.
  if (length == 0 || length == sizeof(block.fileName) / sizeof(block.fileName[0])) return;
  ImportPluginsWhiteList(CString(block.fileName, static_cast<int>(length)));
}

void CScanListTasks::ImportPluginsWhiteList(const CString& name) {
  I_RPOutInterface* output = m_owner.Output();
  AVCacheCell* cell = m_owner.CacheCell();
  if (!output || !cell) return;
  const CMd5ListFile list(GetPluginsFolder() + L"\\" + name);
  if (list.GetCount() == 0) return;
  std::vector<BYTE> keys;
  keys.reserve(list.GetCount() * sizeof(Md5Key));
  // The keys are laid end to end because InsertWhite takes one block and a count: three 16-byte
  // MD5 keys become 48 bytes with a count of 3.
  for (const Md5Key& key : list.Keys()) keys.insert(keys.end(), key.bytes, key.bytes + sizeof(key.bytes));
  output->InsertWhite(cell, keys.data(), static_cast<DWORD>(list.GetCount()));
}
