#include "ListTasks.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstring>

#include "IZynScanner.h"
#include "Md5ListFile.h"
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

// The engine's answers: leave the object, or disinfect it.
constexpr int kAnswerLeave = 1;
constexpr int kAnswerDisinfect = 2;

bool FileExists(LPCWSTR path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

int32_t ResultOfStatus(DWORD status) {
  switch (status) {
    case kStatusTooLarge:
      return kResultTooLarge;
    case kStatusDiskFull:
      return kResultDiskFull;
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

CScanListTasks::CScanListTasks(IScanListOwner& owner, std::function<BOOL()> isOnline)
    : m_owner(owner), m_isOnline(std::move(isOnline)), m_quarantineStatus(kStatusOther) {}

CScanListTasks::~CScanListTasks() {
  ReleaseQuarantineName();
  FreeCloudRecords(m_cloudRecords);
}

void CScanListTasks::LoadScanList(LPCWSTR listFile) { ReadList(listFile, &CScanListTasks::AddListEntry); }

void CScanListTasks::LoadScanList2(LPCWSTR listFile) { ReadList(listFile, &CScanListTasks::AddDeleteEntry); }

void CScanListTasks::ReadList(LPCWSTR listFile, void (CScanListTasks::*add)(const CString&, const CString&)) {
  for (const ToKillEntry& entry : ReadToKillList(listFile)) (this->*add)(entry.path, entry.threat);
  DeleteFileW(listFile);
}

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

bool CScanListTasks::BeforeFile(LPCWSTR path) {
  const CString threat = ThreatOf(path);
  if (!Quarantine(path, threat)) {
    m_owner.CurrentRecord().path[0] = L'\0';  // stopped: no result for this file
    return true;
  }
  FillFileRecord(path, threat, 0);
  SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
  return IsArchiveName(path) || !IsWin32ThreatName(threat);
}

bool CScanListTasks::Quarantine(const CString& path, const CString& threat) {
  I_RPOutInterface* output = m_owner.Output();
  if (!output) return true;
  for (int attempt = 0; attempt < kQuarantineAttempts; ++attempt) {
    m_quarantineName = output->AddQuarantine(path, path, 0, kQuarantineSource, threat, &m_quarantineStatus);
    if (m_quarantineName || m_quarantineStatus != kStatusOther) break;
    if (!WaitUnlessStopped(kQuarantineRetryMs)) return false;
  }
  return true;
}

void CScanListTasks::FillFileRecord(const CString& path, const CString& threat, DWORD state) {
  BDEngineResult object = {};
  object.verdict = state;
  object.path = object.name = path;
  object.threat = threat;
  m_owner.FillRecord(object, nullptr, nullptr);
}

void CScanListTasks::ListObject(const BDEngineResult& object, int* answer) {
  ScanProgressRecord& record = m_owner.CurrentRecord();
  record.state = static_cast<int32_t>(object.verdict);
  if (!m_quarantineName || object.verdict == 0)
    *answer = kAnswerLeave;
  else if (object.verdict == 3 || object.verdict == 4)
    *answer = kAnswerDisinfect;
}

bool CScanListTasks::AfterFile(LPCWSTR) {
  if (m_owner.CurrentRecord().path[0] != L'\0') {
    DecideListResult();
    m_owner.SendFileResult();
  }
  ReleaseQuarantineName();
  return true;
}

void CScanListTasks::DecideListResult() {
  ScanProgressRecord& record = m_owner.CurrentRecord();
  if (!m_quarantineName) {
    record.state = ResultOfStatus(m_quarantineStatus);
    return;
  }
  const CString path(record.path);
  if (!FileExists(path)) {
    record.state = kResultDeleted;
  } else if (record.state == 1 || record.state == 2) {
    record.state = kResultDisinfected;
  } else if (DeleteListedFile(path)) {
    record.state = kResultDeleted;
  } else {
    // The file stays: its quarantine copy is taken back.
    m_owner.Output()->DeleteQuarantineItem(m_quarantineName);
    record.state = kResultKept;
  }
}

bool CScanListTasks::DeleteListedFile(const CString& path) {
  DeleteFileW(path);
  if (FileExists(path)) {
    if (I_RPOutInterface* output = m_owner.Output()) output->KillFile(path);
  }
  return !FileExists(path);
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
    paths.swap(m_deletions);
  }
  for (const CString& path : paths) {
    const bool gone = DeleteListedFile(path);
    FillFileRecord(path, ThreatOf(path), gone ? kResultDeleted : kResultKept);
    m_owner.SendFileResult();
  }
  return 0;
}

int CScanListTasks::CloudCheckResults() {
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

void CScanListTasks::SendCloudBatches(Records& records, bool online) {
  I_RPOutInterface* output = m_owner.Output();
  for (size_t offset = 0; offset < records.size(); offset += kCloudBatch) {
    NetQueryBatchResult result = {};
    result.reachable = online ? 1 : 0;
    result.first = static_cast<uint32_t>(offset);
    result.count = static_cast<uint32_t>(std::min<size_t>(kCloudBatch, records.size() - offset));
    if (online) {
      if (IsStopRequested()) return;
      InterlockedExchange(&m_cloudQueryRunning, 1);
      DWORD verdicts[kCloudBatch] = {};
      const BOOL ok = output && output->QueryNetWList(m_owner.CacheCell(), &records[offset], result.count, verdicts);
      InterlockedExchange(&m_cloudQueryRunning, 0);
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
    if (command == kTaskCloudCheck) records.swap(m_cloudRecords);
  }
  FreeCloudRecords(records);
}

void CScanListTasks::LoadPluginsList(const PluginListBlock& block) {
  if (block.enabled == 0) return;
  const size_t length = wcsnlen(block.fileName, sizeof(block.fileName) / sizeof(block.fileName[0]));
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
  for (const Md5Key& key : list.Keys()) keys.insert(keys.end(), key.bytes, key.bytes + sizeof(key.bytes));
  output->InsertWhite(cell, keys.data(), static_cast<DWORD>(list.GetCount()));
}
