/*
 * Wraps one engine instance with the state of the file being scanned and two locked queues.
 * ResetHead starts a file, ScanHandle runs the engine on it, and the engine calls back into this
 * context during the scan, where a driver context's callback fills in the white-list and cloud
 * flags that the caller reads afterwards. The query record and quarantine name obtained on the way
 * belong to the head until they are moved out or Release frees them. Queued items move to the
 * worker in order, each queue under its own lock.
 */
#include "ScanContext.h"

#include "InfectedFileHandler.h"

namespace {
constexpr wchar_t kQuarantineSource[] = L"Zyn杀毒";
}  // namespace

CScanContext::~CScanContext() {
  if (m_pInstance != nullptr) m_pEngine->DestroyInstance(m_pInstance);
}

BOOL CScanContext::Init(bool worker, const EngineOptions& options) {
  IBDScanner* engine = m_env.engine ? m_env.engine() : nullptr;
  if (engine == nullptr) return FALSE;
  BDEngineInstance* instance = nullptr;
  if (engine->CreateInstance(&instance) != 0 || instance == nullptr) return FALSE;
  m_pEngine = engine;
  m_pInstance = instance;
  m_pEngine->SetOptions(m_pInstance, &options);
  SetResultCallback(worker ? WorkerScanCallback : OnAccessResultCallback);
  return TRUE;
}

// SetOptions is followed by ApplyOptions here as in SetResultCallback, with this context passed
// along again. Without an instance there is nothing to update.
void CScanContext::ReapplyOptions(const EngineOptions& options) {
  if (m_pInstance == nullptr) return;
  m_pEngine->SetOptions(m_pInstance, &options);
  m_pEngine->ApplyOptions(m_pInstance, this);
}

void CScanContext::SetHandlingCallbacks(bool queued) {
  if (m_pInstance == nullptr) return;
  SetResultCallback(queued ? CInfectedFileHandler::QueuedScanCallback : WorkerScanCallback);
}

void CScanContext::SetResultCallback(BDResultCallback callback) {
  const BDCallbacks callbacks = {callback, nullptr};
  m_pEngine->SetCallbacks(m_pInstance, &callbacks);
  m_pEngine->ApplyOptions(m_pInstance, this);
}

void CScanContext::ResetHead(LPCWSTR path) {
  // What the last file left behind is freed first, so its quarantine name cannot make
  // AddQuarantineOnce skip the copy of the new file.
  Release();
  m_strPath = path;
  m_hFile = nullptr;
  m_bSync = m_bOnline = m_bWhiteChecked = m_bWhite = m_bNeedsCloud = 0;
}

void CScanContext::Release() {
  m_QuarantineName.reset();
  m_QueryRecord.reset();
}

BOOL CScanContext::ScanHandle(HANDLE file, LPCWSTR path, BDScanResult* result) {
  if (file == nullptr || path == nullptr || m_pInstance == nullptr) return FALSE;
  // The head is filled before the engine runs, because CheckWhiteList reads the path and handle
  // from inside the scan.
  m_strPath = path;
  m_hFile = file;
  return m_pEngine->ScanHandle(m_pInstance, file, path, 0, result) == 0;
}

void CScanContext::CheckWhiteList(const BDEngineResult* result) {
  if (m_bWhiteChecked) return;
  m_bWhite = 0;
  // Marked before the lookup, so a missing output object or an empty answer also counts as asked,
  // and the file is then not white.
  m_bWhiteChecked = 1;
  I_RPOutInterface* out = m_env.out;
  if (out == nullptr) return;
  DWORD white = 0;
  DWORD cloud = 0;
  m_QueryRecord = QueryRecordPtr(out->QueryLocalWList(m_env.cell, m_strPath, m_hFile, &white, &cloud, nullptr),
                                 RPOutRelease{out});
  if (m_QueryRecord) {
    m_bWhite = white != 0;
    m_bNeedsCloud = cloud != 0;
  }
  // The second list is asked only when the first did not clear the file; null names are passed on
  // as empty strings.
  if (!m_bWhite) {
    m_bWhite = out->IsInArfpList(result->name ? result->name : L"", result->threat ? result->threat : L"") ? 1 : 0;
  }
}

BOOL CScanContext::AddQuarantineOnce(LPCWSTR threat) {
  if (m_QuarantineName) return TRUE;
  I_RPOutInterface* out = m_env.out;
  if (out == nullptr || m_hFile == nullptr) return FALSE;
  DWORD failure = 0;
  m_QuarantineName =
      QuarantineNamePtr(out->AddQuarantineFile(m_hFile, m_strPath, kQuarantineSource, threat, &failure), RPOutRelease{out});
  return m_QuarantineName != nullptr;
}

void CScanContext::TakeQuarantineBack() {
  if (!m_QuarantineName) return;
  // The store needs the name to find the item, so the name is freed only after the deletion.
  m_env.out->DeleteQuarantineItem(m_QuarantineName.get());
  m_QuarantineName.reset();
}

void CScanContext::PushScan(ScanQueueItem item) {
  CSingleLock lock(&m_scanLock, TRUE);
  m_ScanQueue.push_back(std::move(item));
}

void CScanContext::PushInfected(InfectedItem item) {
  CSingleLock lock(&m_infectedLock, TRUE);
  m_InfectedQueue.push_back(std::move(item));
}

template <typename Item>
static void MoveAllTo(CCriticalSection& lock, std::deque<Item>& queue, std::deque<Item>& list) {
  // Only the queue is locked; the receiving list must belong to the calling thread. Items are
  // appended, so those already in the list stay ahead.
  CSingleLock locked(&lock, TRUE);
  for (Item& item : queue) list.push_back(std::move(item));
  queue.clear();
}

void CScanContext::DrainScanQueue(std::deque<ScanQueueItem>& list) { MoveAllTo(m_scanLock, m_ScanQueue, list); }

void CScanContext::DrainInfectedQueue(std::deque<InfectedItem>& list) {
  MoveAllTo(m_infectedLock, m_InfectedQueue, list);
}

void CScanContext::ClearQueues() {
  // The items move into local lists and are destroyed on return, when neither queue lock is held.
  std::deque<ScanQueueItem> scans;
  std::deque<InfectedItem> infected;
  DrainScanQueue(scans);
  DrainInfectedQueue(infected);
  Release();
}

void CScanContext::OnAccessResultCallback(BDEngineResult* result, int* answer, void* context) {
  // Only the context's flags are set; the answer is left as the engine passed it in.
  if (IsThreatVerdict(result->verdict))
    static_cast<CScanContext*>(context)->CheckWhiteList(result);
}

void CScanContext::WorkerScanCallback(BDEngineResult* result, int* answer, void* context) {
  // Suspicious files keep the engine's preset answer; only the infected verdict asks for
  // disinfection.
  if (result->verdict == kVerdictInfected) *answer = kAnswerDisinfect;
}
