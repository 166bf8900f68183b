/*
 * Routes the driver's scan callbacks to the file check through one process-wide pointer, and runs
 * the worker's pass over the files those callbacks left waiting. A pass readies the scan contexts,
 * handles the infected files, then gathers the driver contexts' queued scans into one list and
 * scans it with the worker's own context. The outcome goes into the file state that the queued
 * item shares, and a threat either waits for the cloud or goes to the infected-file handler. The
 * output object must outlast the waiting items, because they own records it handed out.
 */
#include "OnAccessProtection.h"

#include "ProtectionFlags.h"
#include "ScannedFile.h"
#include "ZynHandle.h"

namespace {
COnAccessProtection* volatile g_pActiveProtection = nullptr;
}  // namespace

LONG WINAPI OnAccessScanFileCallback(ULONG threadIndex, ULONG processId, const WCHAR* path, HANDLE* file,
                                     ULONG_PTR, ULONG_PTR, ULONG_PTR, ULONG_PTR, ULONG flags) {
  // Read once, so the null test and the call see the same pointer even when SetActive changes it
  // in between.
  COnAccessProtection* protection = g_pActiveProtection;
  if (protection == nullptr) return kOnAccessNoDecision;
  return protection->Check().ScanFileCallback(threadIndex, processId, path, file, flags);
}

// The members are built in the order the class declares them; each takes references to ones before
// it, so that order must be kept.
COnAccessProtection::COnAccessProtection(const OnAccessSetup& setup)
    : m_env(setup.host, setup.sender, setup.driver, setup.engine),
      m_processes(m_env, setup.mainExe, setup.viewerExe, setup.preDefList, setup.signedByMaker),
      m_messenger(m_env, m_processes.PidKinds(), setup.stopEvent),
      m_check(m_env, m_processes, m_messenger, setup.cacheBound),
      m_handler(m_env, m_check) {}

COnAccessProtection::~COnAccessProtection() {
  if (g_pActiveProtection == this) SetActive(nullptr);
  SetOutput(nullptr, nullptr);
}

void COnAccessProtection::SetActive(COnAccessProtection* protection) {
  InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&g_pActiveProtection), protection);
}

void COnAccessProtection::SetOutput(I_RPOutInterface* out, AVCacheCell* cell) {
  // The waiting items are dropped before m_env.out changes, while the output object that frees
  // their records still exists. The bound is inclusive so that the worker's context is emptied
  // too.
  if (out == nullptr) {
    m_ScanList.clear();
    m_handler.DiscardAll();
    for (size_t i = 0; i <= COnAccessCheck::kWorkerContext; ++i) m_check.Context(i).ClearQueues();
  }
  m_env.out = out;
  m_env.cell = cell;
}

void COnAccessProtection::WorkerStep(const EngineOptions& options) {
  m_check.ScannerInit(options);
  m_handler.HandleInfectedQueue();
  ScanQueuedFiles();
  if (g_bProtectionOff) {
    m_handler.DropWorkerList();
    m_ScanList.clear();
  }
}

void COnAccessProtection::GatherScanQueues() {
  for (size_t i = 0; i < COnAccessCheck::kDriverContexts; ++i) m_check.Context(i).DrainScanQueue(m_ScanList);
  KeepLatestByPath(m_ScanList);
}

void COnAccessProtection::ScanQueuedFiles() {
  if (!m_check.IsScannerReady() || m_env.suspended) return;
  GatherScanQueues();
  if (m_ScanList.empty()) return;
  const bool online = m_env.host.IsOnline();
  while (!g_bProtectionOff && !m_env.suspended && !m_ScanList.empty()) {
    ScanQueueItem item = std::move(m_ScanList.front());
    m_ScanList.pop_front();
    const LONG state = item.state->state;
    // The state may have been decided since the file was queued; such a file is not scanned again.
    if (state == kFileClean || state == kFileInfected || state == kFileCloudPending) continue;
    ScanQueuedFile(item, online);
  }
}

void COnAccessProtection::ScanQueuedFile(const ScanQueueItem& item, bool online) {
  CScanContext& worker = m_check.WorkerContext();
  worker.SetHandlingCallbacks(true);  // the handling of a threat found may have changed them
  BDScanResult result = {kVerdictClean, 0, 0, _bstr_t()};
  worker.ResetHead(item.path);
  worker.m_bSync = item.sync;
  worker.m_bOnline = online;
  ZynKernelHandle file(CreateFileW(CScannedFile::LongPathForm(item.path), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid() || !worker.ScanHandle(file.Get(), item.path, &result)) {
    // Looked at again at the file's next request.
    InterlockedExchange(&item.state->state, kFileUnknown);
    worker.Release();
    return;
  }
  file.Reset();
  const bool threat = result.threatName.length() != 0;
  if (threat && worker.m_bNeedsCloud) {
    InterlockedExchange(&item.state->state, kFileCloudPending);
    InfectedItem infected;
    infected.sync = item.sync;
    infected.path = item.path;
    infected.threat = static_cast<const wchar_t*>(result.threatName);
    // Moved out of the context, because the Release below would otherwise free the record the item
    // needs.
    infected.query = std::move(worker.m_QueryRecord);
    infected.state = item.state;
    m_handler.Append(std::move(infected));
  } else {
    // A threat the scan already cleaned (kVerdictCleaned, not white) gives infected = false: the
    // state becomes kFileClean and the driver's entry is left alone, yet HandleQueuedInfection
    // still receives the result.
    const bool infected = threat && !worker.m_bWhite && result.verdict != kVerdictCleaned;
    InterlockedExchange(&item.state->state, infected ? kFileInfected : kFileClean);
    if (infected) m_env.driver.InvalidateCacheEntryOfFile(item.path);
    if (!worker.m_bWhite) m_handler.HandleQueuedInfection(result, item.state);
  }
  worker.Release();
}
