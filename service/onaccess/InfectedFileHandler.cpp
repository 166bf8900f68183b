#include "InfectedFileHandler.h"

#include <BoundedText.h>

#include <vector>

#include "ProtectionFlags.h"
#include "OnAccessCheck.h"
#include "ThreatNames.h"

namespace {

constexpr wchar_t kCleaned[] = L"已清除";
constexpr wchar_t kVirusCleaned[] = L"病毒已清除";
constexpr wchar_t kDeleted[] = L"文件已删除";
constexpr wchar_t kAccessDenied[] = L"访问被拒绝";
constexpr wchar_t kQuarantineFailed[] = L"隔离失败";


bool FileExists(LPCWSTR path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// Deletes the file, with the forced-delete library when the plain deletion leaves it.
void DeleteFileHard(I_RPOutInterface& out, LPCWSTR path) {
  SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path);
  if (FileExists(path)) out.KillFile(path);
}

void SetState(const FileStateRef& state, LONG value) {
  if (state) InterlockedExchange(&state->state, value);
}

}  // namespace

bool CInfectedFileHandler::IsOnCdRom(LPCWSTR path) {
  if (path == nullptr || path[0] == L'\0' || path[1] != L':') return false;
  const wchar_t root[] = {path[0], L':', L'\\', L'\0'};
  return GetDriveTypeW(root) == DRIVE_CDROM;
}

bool CInfectedFileHandler::AutoHandles(LONG sync, LPCWSTR path) const {
  return m_env.options.autoHandle && !sync && !IsOnCdRom(path);
}

void CInfectedFileHandler::HandleInfectedQueue() {
  if (!m_check.IsScannerReady() || m_env.suspended) return;
  for (size_t i = 0; i < COnAccessCheck::kDriverContexts; ++i) m_check.Context(i).DrainInfectedQueue(m_InfectedList);
  {
    CSingleLock lock(&m_confirmedLock, TRUE);
    for (InfectedItem& item : m_ConfirmedQueue) m_InfectedList.push_back(std::move(item));
    m_ConfirmedQueue.clear();
  }
  KeepLatestByPath(m_InfectedList);
  SendToCloud();
  m_check.WorkerContext().SetHandlingCallbacks(false);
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
    items.swap(m_NetQueryQueue);
  }
  if (items.empty() || quitting) return;  // the service ends: nothing is handled any more
  std::vector<WListQueryRecord*> records;
  for (InfectedItem& item : items) records.push_back(item.query.get());
  std::vector<DWORD> verdicts(items.size(), 0);
  BOOL ok = FALSE;
  try {
    I_RPOutInterface* out = m_env.out;
    ok = out != nullptr &&
         out->QueryNetWList(m_env.cell, records.data(), static_cast<DWORD>(records.size()), verdicts.data());
  } catch (...) {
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
  if (item.state) InterlockedCompareExchange(&item.state->state, kFileInfected, kFileCloudPending);
  LPCWSTR outcome = kAccessDenied;
  if (AutoHandles(item.sync, item.path)) {
    if (!FileExists(item.path)) return FALSE;
    outcome = Quarantine(item);
  }
  OnHandleInfectFileResult(item.path, item.threat, outcome);
  return TRUE;
}

// The quarantine copy first, then disinfection or deletion; the copy comes back out of the
// store when the file stays.
LPCWSTR CInfectedFileHandler::Quarantine(InfectedItem& item) {
  CScanContext& worker = m_check.WorkerContext();
  worker.ResetHead(item.path);
  if (!worker.AddQuarantineOnce(item.threat)) return kQuarantineFailed;
  if (IsWin32ThreatName(item.threat) && Disinfect(item)) {
    SetState(item.state, kFileClean);
    m_env.driver.InvalidateCacheEntryOfFile(item.path);
    worker.Release();  // the copy stays in the store as a backup
    return kCleaned;
  }
  if (m_env.options.deleteInfected) DeleteFileHard(*m_env.out, item.path);
  LPCWSTR outcome = kDeleted;
  if (FileExists(item.path)) {
    worker.TakeQuarantineBack();
    outcome = kAccessDenied;
  }
  worker.Release();
  return outcome;
}

bool CInfectedFileHandler::Disinfect(const InfectedItem& item) {
  const DWORD attributes = GetFileAttributesW(item.path);
  SetFileAttributesW(item.path, FILE_ATTRIBUTE_NORMAL);
  BDScanResult result = {kVerdictClean, 0, 0, _bstr_t()};
  const BOOL scanned = m_check.WorkerContext().ScanFile(item.path, &result);
  if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(item.path, attributes);
  return scanned && (result.verdict == kVerdictClean || result.verdict == kVerdictCleaned);
}

void CInfectedFileHandler::HandleQueuedInfection(const BDScanResult& result) {
  if (result.threatName.length() == 0) return;
  CScanContext& worker = m_check.WorkerContext();
  const LPCWSTR path = worker.m_szPath;
  LPCWSTR outcome = kDeleted;
  if (FileExists(path)) {
    if (result.verdict == kVerdictCleaned) {
      outcome = kVirusCleaned;
    } else {
      if (AutoHandles(worker.m_bSync, path) && m_env.options.deleteInfected) {
        worker.AddQuarantineOnce(result.threatName);
        DeleteFileHard(*m_env.out, path);
      }
      if (FileExists(path)) {
        worker.TakeQuarantineBack();
        outcome = kAccessDenied;
      }
    }
  }
  OnHandleInfectFileResult(path, result.threatName, outcome);
}

void CInfectedFileHandler::OnHandleInfectFileResult(LPCWSTR path, LPCWSTR threat, LPCWSTR outcome) {
  if (m_env.out != nullptr) m_env.out->AddLog(LOGTYPE_ONACCESS, path, threat, outcome);
  m_env.sender.ReportInfection(path, threat, outcome);
}

void CInfectedFileHandler::QueuedScanCallback(BDEngineResult* result, int* answer, void* context) {
  *answer = 0;
  if (!IsThreatVerdict(result->verdict)) return;
  CScanContext& worker = *static_cast<CScanContext*>(context);
  const OnAccessOptions& options = worker.Env().options;
  worker.CheckWhiteList(result);
  if (worker.m_bWhite || (worker.m_bOnline && worker.m_bNeedsCloud) || !options.autoHandle || worker.m_bSync ||
      IsOnCdRom(worker.m_szPath) || !IsWin32ThreatName(result->threat)) {
    *answer = kAnswerLeave;
    return;
  }
  worker.AddQuarantineOnce(result->threat);
  *answer = kAnswerDisinfect;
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

size_t CInfectedFileHandler::WaitingForCloud() {
  CSingleLock lock(&m_netLock, TRUE);
  return m_NetQueryQueue.size();
}
