/*
 * Moves infected items between two threads and settles each one. The worker gathers finds into its
 * own list, used without a lock, hands those that need the cloud to the net-query thread and
 * handles the rest. What the cloud does not clear returns through the confirmed queue on a later
 * pass, and each shared queue has its own lock. Handling runs on the worker's scan context, where
 * a quarantine copy must succeed before the file is disinfected or deleted.
 */
#include "InfectedFileHandler.h"

#include <BoundedText.h>

#include <vector>

#include "ProtectionFlags.h"
#include "ScannedFile.h"
#include "OnAccessCheck.h"
#include "ThreatNames.h"

namespace {

constexpr wchar_t kCleaned[] = L"已清除";
constexpr wchar_t kVirusCleaned[] = L"病毒已清除";
constexpr wchar_t kDeleted[] = L"文件已删除";
constexpr wchar_t kAccessDenied[] = L"访问被拒绝";
constexpr wchar_t kQuarantineFailed[] = L"隔离失败";


void SetState(const FileStateRef& state, LONG value) {
  if (state) InterlockedExchange(&state->state, value);
}

}  // namespace

// Only drive-letter paths can give true: "D:\a.exe" asks for the type of "D:\", while
// "\\server\a.exe" has no colon in second place and gives false.
bool CInfectedFileHandler::IsOnCdRom(LPCWSTR path) {
  if (path == nullptr || path[0] == L'\0' || path[1] != L':') return false;
  const wchar_t root[] = {path[0], L':', L'\\', L'\0'};
  return GetDriveTypeW(root) == DRIVE_CDROM;
}

// When this is false, for a sync item or a file on a CD-ROM, the file is not touched and the
// outcome stays access denied.
bool CInfectedFileHandler::AutoHandles(LONG sync, LPCWSTR path) const {
  return m_env.options.autoHandle && !sync && !IsOnCdRom(path);
}

void CInfectedFileHandler::HandleInfectedQueue() {
  if (!m_check.IsScannerReady() || m_env.suspended) return;
  for (size_t i = 0; i < COnAccessCheck::kDriverContexts; ++i) m_check.Context(i).DrainInfectedQueue(m_InfectedList);
  {
    CSingleLock lock(&m_confirmedLock, TRUE);
    // These go behind the fresh finds, so that for one path KeepLatestByPath keeps the item the
    // cloud has already answered, and it is not asked about again.
    for (InfectedItem& item : m_ConfirmedQueue) m_InfectedList.push_back(std::move(item));
    m_ConfirmedQueue.clear();
  }
  // Paths A, B, A leave B and the later A. This comes before SendToCloud so that a file is neither
  // asked about nor handled twice in one pass.
  KeepLatestByPath(m_InfectedList);
  SendToCloud();
  m_check.WorkerContext().SetHandlingCallbacks(false);
  // The flags are read again before each item, so a switch-off stops the pass and leaves the
  // remaining items in the list. An item is taken out before it is handled, so one that fails is
  // not retried.
  while (!g_bProtectionOff && !m_env.suspended && !m_InfectedList.empty()) {
    InfectedItem item = std::move(m_InfectedList.front());
    m_InfectedList.pop_front();
    OnHandleInfectFile(item);
  }
}

void CInfectedFileHandler::SendToCloud() {
  I_RPOutInterface* out = m_env.out;
  if (g_bProtectionOff || out == nullptr || m_InfectedList.empty() || !m_env.host.IsOnline()) return;
  std::deque<InfectedItem> toCloud;
  // Walking backwards and pushing to the front keeps the order: A, B, C arrive in the cloud queue
  // as A, B, C. The iterator that erase returns is the one after the gap, which the next step back
  // needs.
  for (auto it = m_InfectedList.end(); it != m_InfectedList.begin();) {
    --it;
    DWORD cloud = 0;
    if (!it->cloudAsked && out->GetQueryResult(it->query.get(), nullptr, &cloud, nullptr) && cloud) {
      toCloud.push_front(std::move(*it));
      it = m_InfectedList.erase(it);
    }
  }
  if (toCloud.empty()) return;
  {
    CSingleLock lock(&m_netLock, TRUE);
    for (InfectedItem& item : toCloud) m_NetQueryQueue.push_back(std::move(item));
  }
  m_env.host.WakeNetQuery();
}

void CInfectedFileHandler::QueryNet(bool quitting) {
  std::deque<InfectedItem> items;
  {
    CSingleLock lock(&m_netLock, TRUE);
    // The swap empties the queue at once, so the network call below runs without the lock and the
    // worker can go on queueing.
    items.swap(m_NetQueryQueue);
  }
  if (items.empty() || quitting) return;  // the service ends: nothing is handled any more
  std::vector<WListQueryRecord*> records;
  for (InfectedItem& item : items) records.push_back(item.query.get());
  // Verdicts, records and items share one index, and the records are only borrowed, so the items
  // must stay in place until the query returns.
  std::vector<DWORD> verdicts(items.size(), 0);
  BOOL ok = FALSE;
  try {
    I_RPOutInterface* out = m_env.out;
    ok = out != nullptr &&
         out->QueryNetWList(m_env.cell, records.data(), static_cast<DWORD>(records.size()), verdicts.data());
  } catch (...) {
    // An exception counts as no answer, so the whole batch falls back to infected.
    ok = FALSE;
  }
  std::deque<InfectedItem> confirmed;
  for (size_t i = 0; i < items.size(); ++i) {
    if (ok && verdicts[i] != 0) {
      SetState(items[i].state, kFileClean);
      continue;
    }
    // Not cleared by the cloud, or the cloud could not answer: the file is handled as found.
    SetState(items[i].state, kFileInfected);
    items[i].cloudAsked = true;
    confirmed.push_back(std::move(items[i]));
  }
  CSingleLock lock(&m_confirmedLock, TRUE);
  for (InfectedItem& item : confirmed) m_ConfirmedQueue.push_back(std::move(item));
}

BOOL CInfectedFileHandler::OnHandleInfectFile(InfectedItem& item) {
  I_RPOutInterface* out = m_env.out;
  if (out == nullptr || g_bProtectionOff) return FALSE;
  DWORD verdict = 0;
  out->GetQueryResult(item.query.get(), &verdict, nullptr, nullptr);
  if (verdict != 0) {  // in the web white list
    SetState(item.state, kFileClean);
    return TRUE;
  }
  // Only a pending state (2) becomes infected (1). A state of 3, set by a write in the meantime,
  // stays, so the changed file is scanned again.
  if (item.state) InterlockedCompareExchange(&item.state->state, kFileInfected, kFileCloudPending);
  LPCWSTR outcome = kAccessDenied;
  if (AutoHandles(item.sync, item.path)) {
    if (!CScannedFile::Exists(item.path)) return FALSE;
    outcome = Handle(item.path, item.threat, kCleaned, item.state);
    if (outcome == nullptr) return FALSE;
  }
  OnHandleInfectFileResult(item.path, item.threat, outcome);
  return TRUE;
}

// From ResetHead on, each return releases the worker context first, as it still holds this file.
LPCWSTR CInfectedFileHandler::Handle(const CString& path, LPCWSTR threat, LPCWSTR cleaned, const FileStateRef& state) {
  CScannedFile file(path);
  switch (file.Open()) {
    case CScannedFile::kMissing:
      return nullptr;
    case CScannedFile::kElsewhere:  // not the object that was scanned: left alone, its access denied
      return kAccessDenied;
    case CScannedFile::kInUse:  // nothing can read it: no copy, so nothing more
      return kQuarantineFailed;
    default:
      break;
  }
  CScanContext& worker = m_check.WorkerContext();
  worker.ResetHead(path);
  worker.HoldFile(file.Handle());
  // Nothing is changed without a copy in the store: if it fails, the file stays as it is.
  if (!worker.AddQuarantineOnce(threat)) {
    worker.Release();
    return kQuarantineFailed;
  }
  if (IsWin32ThreatName(threat) && file.CanWrite() && Disinfect(file)) {
    SetState(state, kFileClean);
    m_env.driver.InvalidateCacheEntryOfFile(path);
    worker.Release();  // the copy stays in the store as a backup
    return cleaned;
  }
  if (m_env.options.deleteInfected) Delete(file);
  // Windows may finish a deletion only when the handle closes, so the existence test has to
  // follow. With deletion switched off the file is still there, and its copy is taken back.
  file.Close();
  LPCWSTR outcome = kDeleted;
  if (CScannedFile::Exists(path)) {
    worker.TakeQuarantineBack();
    outcome = kAccessDenied;
  }
  worker.Release();
  return outcome;
}

bool CInfectedFileHandler::Disinfect(CScannedFile& file) {
  file.SetAttributes(FILE_ATTRIBUTE_NORMAL);  // given back when the file stays
  CScanContext& worker = m_check.WorkerContext();
  worker.SetHandlingCallbacks(false);  // WorkerScanCallback: "disinfect" for an infected file
  BDScanResult result = {kVerdictClean, 0, 0, _bstr_t()};
  const BOOL scanned = worker.ScanHandle(file.Handle(), file.Path(), &result);
  // A failed scan or a remaining threat gives false, and Handle goes on to deletion.
  return scanned && (result.verdict == kVerdictClean || result.verdict == kVerdictCleaned);
}

// Returns no result, because Handle judges success by whether the file still exists. The forced
// delete works by path, hence the folder check before it.
void CInfectedFileHandler::Delete(CScannedFile& file) {
  if (file.Delete()) return;
  file.Close();
  const CString& path = file.Path();
  if (CScannedFile::Exists(path) && CScannedFile::IsFolderDirect(path)) m_env.out->KillFile(path);
}

void CInfectedFileHandler::HandleQueuedInfection(const BDScanResult& result, const FileStateRef& state) {
  if (result.threatName.length() == 0) return;
  CScanContext& worker = m_check.WorkerContext();
  // Path and sync flag are copied out first, because Handle resets the head of this same context.
  const CString path = worker.m_strPath;
  const LONG sync = worker.m_bSync;
  const CString threat = static_cast<const wchar_t*>(result.threatName);
  LPCWSTR outcome = kDeleted;
  if (CScannedFile::Exists(path)) {
    outcome = kAccessDenied;
    if (AutoHandles(sync, path)) {
      outcome = Handle(path, threat, kVirusCleaned, state);
      // The file vanished after the test above. It is recorded as deleted here, whereas
      // OnHandleInfectFile drops such an item without a record.
      if (outcome == nullptr) outcome = kDeleted;
    }
  }
  OnHandleInfectFileResult(path, threat, outcome);
}

void CInfectedFileHandler::OnHandleInfectFileResult(LPCWSTR path, LPCWSTR threat, LPCWSTR outcome) {
  if (m_env.out != nullptr) m_env.out->AddLog(LOGTYPE_ONACCESS, path, threat, outcome);
  m_env.sender.ReportInfection(path, threat, outcome);
}

// The file is left alone during the scan: what is done to it is done afterwards, through a handle
// of its own (HandleQueuedInfection).
void CInfectedFileHandler::QueuedScanCallback(BDEngineResult* result, int* answer, void* context) {
  *answer = 0;
  if (!IsThreatVerdict(result->verdict)) return;
  static_cast<CScanContext*>(context)->CheckWhiteList(result);
  *answer = kAnswerLeave;
}

void CInfectedFileHandler::DiscardAll() {
  m_InfectedList.clear();
  {
    CSingleLock lock(&m_netLock, TRUE);
    m_NetQueryQueue.clear();
  }
  CSingleLock lock(&m_confirmedLock, TRUE);
  m_ConfirmedQueue.clear();
}

// Items that QueryNet has already taken out are not counted.
size_t CInfectedFileHandler::WaitingForCloud() {
  CSingleLock lock(&m_netLock, TRUE);
  return m_NetQueryQueue.size();
}
