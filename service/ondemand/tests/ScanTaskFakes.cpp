/*
 * Records what the task engine asks of its scanner and what it reports, so that a test can compare
 * both afterwards. A scan call on the engine double notes its path, then goes through Report to
 * the callback stored in the instance, which can end up in the event recorder's log. Calls arrive
 * on the task thread while the test thread reads, so the recorded lists are guarded by a lock and
 * handed out as copies. The test thread blocks in the two wait functions, which recheck the
 * recorded state whenever the log's event is set.
 */
#include "ScanTaskFakes.h"

#include <cwchar>

namespace scantest {

namespace {
// Bound on each wait: a task that hangs makes the wait return false, so the test fails instead of
// blocking the run.
constexpr DWORD kHangGuardMs = 30000;
}

std::wstring W(const CString& text) { return std::wstring(static_cast<LPCWSTR>(text)); }

int FakeEngine::CreateInstance(BDEngineInstance** instance) {
  // On failure `*instance` is left untouched. On success every caller gets the same member object,
  // which is why DestroyInstance has nothing to free.
  if (createResult != 0) return createResult;
  *instance = &m_instance;
  return 0;
}

int FakeEngine::DestroyInstance(BDEngineInstance*) { return 0; }

int FakeEngine::GetSignatureInfo(BDEngineInstance*, BDEngineDate* date) {
  date->year = 2026;
  date->month = 12;
  date->day = 1;
  date->count = 42;
  return 0;
}

int FakeEngine::SetOptions(BDEngineInstance*, const EngineOptions* options) {
  CSingleLock lock(&m_lock, TRUE);
  m_options = *options;
  return 0;
}

int FakeEngine::SetCallbacks(BDEngineInstance* instance, const BDCallbacks* callbacks) {
  instance->resultCallback = callbacks->result;
  instance->textCallback = callbacks->text;
  return 0;
}

int FakeEngine::ScanSystemAreas(BDEngineInstance* instance, int, void* context) {
  instance->context = context;
  ++systemAreaScans;
  Report(instance, 3, L"<System>");
  return 0;
}

int FakeEngine::ApplyOptions(BDEngineInstance* instance, void* context) {
  // Replaces the context left by ScanSystemAreas, so later file reports carry this one.
  instance->context = context;
  return 0;
}

void FakeEngine::Report(BDEngineInstance* instance, DWORD kind, const wchar_t* path) {
  if (!instance->resultCallback) return;
  BDEngineResult object = {};
  object.kind = kind;
  object.path = object.name = path;
  object.threat = L"";
  int answer = 0;
  instance->resultCallback(&object, &answer, instance->context);
}

int FakeEngine::ScanFile(BDEngineInstance* instance, const wchar_t* path, const wchar_t*, int, BDScanResult*) {
  {
    CSingleLock lock(&m_lock, TRUE);
    ++m_scansByPath;
  }
  // The null handle keeps a scan by path out of the readable-handle count, though its path still
  // joins the scanned list.
  return ScanHandle(instance, nullptr, path, 0, nullptr);
}

int FakeEngine::ScanHandle(BDEngineInstance* instance, HANDLE file, const wchar_t* path, int, BDScanResult*) {
  {
    CSingleLock lock(&m_lock, TRUE);
    m_scanned.push_back(path);
    LARGE_INTEGER size{};
    if (file && GetFileSizeEx(file, &size)) ++m_readableHandles;
  }
  // The path is recorded first, so a hook that calls Scanned() already finds its own file there.
  // The lock is released by now because a hook may block for long, and Abort and the getters must
  // still work from other threads.
  if (onScanFile) onScanFile(path);
  Report(instance, 0, path);
  return 0;
}

int FakeEngine::ScanPath(BDEngineInstance*, const wchar_t* path, int, BDScanResult*) {
  CSingleLock lock(&m_lock, TRUE);
  m_scannedPaths.push_back(path);
  return 0;
}

int FakeEngine::Abort(BDEngineInstance*) {
  CSingleLock lock(&m_lock, TRUE);
  return ++m_aborts;
}

std::vector<std::wstring> FakeEngine::Scanned() {
  CSingleLock lock(&m_lock, TRUE);
  return m_scanned;
}

std::vector<std::wstring> FakeEngine::ScannedPaths() {
  CSingleLock lock(&m_lock, TRUE);
  return m_scannedPaths;
}

EngineOptions FakeEngine::LastOptions() {
  CSingleLock lock(&m_lock, TRUE);
  return m_options;
}

int FakeEngine::ScansByPath() {
  CSingleLock lock(&m_lock, TRUE);
  return m_scansByPath;
}

int FakeEngine::ReadableHandles() {
  CSingleLock lock(&m_lock, TRUE);
  return m_readableHandles;
}

int FakeEngine::Aborts() {
  CSingleLock lock(&m_lock, TRUE);
  return m_aborts;
}

RecordingEvents::RecordingEvents() : m_changed(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

void RecordingEvents::Log(const std::wstring& entry) {
  CSingleLock lock(&m_lock, TRUE);
  m_log.push_back(entry);
  SetEvent(m_changed.Get());
}

void RecordingEvents::OnScanObject(BDEngineResult* object, int* answer, int context) {
  // This call can block while the task is paused. After a stop the object is answered with 1 and
  // not logged.
  if (tasks && tasks->IsStopRequested()) {
    *answer = 1;
    return;
  }
  // During the system areas the context is the task engine itself.
  const std::wstring shown = context >= 0 && context <= 16 ? std::to_wstring(context) : L"engine";
  Log(L"object " + std::to_wstring(object->kind) + L" " + shown + L" " + (object->path ? object->path : L""));
}

void RecordingEvents::OnStateChanged(int previous, int current, const void*) {
  Log(L"state " + std::to_wstring(previous) + L">" + std::to_wstring(current));
}

void RecordingEvents::OnReset(DWORD command) { Log(L"reset " + std::to_wstring(command)); }

void RecordingEvents::OnSizeCounter(DWORD low, DWORD high, BOOL final) {
  Log(L"size " + std::to_wstring(low) + L" " + std::to_wstring(high) + L" " + std::to_wstring(final));
}

void RecordingEvents::OnFinished(DWORD command) {
  // Logged before the count rises, so once WaitFinished returns, the matching "finished" entry is
  // in the log.
  Log(L"finished " + std::to_wstring(command));
  CSingleLock lock(&m_lock, TRUE);
  ++m_finished;
}

void RecordingEvents::OnEngineInfo(DWORD signatures, DWORD, time_t) { Log(L"info " + std::to_wstring(signatures)); }

int RecordingEvents::OnEvent(DWORD command, int argument) {
  Log(L"event " + std::to_wstring(command) + L" " + std::to_wstring(argument));
  return 0;
}

void RecordingEvents::OnError(int code) { Log(L"error " + std::to_wstring(code)); }

bool RecordingEvents::BeforeFile(LPCWSTR path) {
  HANDLE token = nullptr;
  // Opening the thread token succeeds only while the thread impersonates; a thread running as the
  // process has none.
  if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
    CloseHandle(token);
    CSingleLock lock(&m_lock, TRUE);
    m_impersonated.push_back(path);
  }
  Log(L"before " + std::wstring(path));
  return beforeFile ? beforeFile(path) : false;
}

bool RecordingEvents::AfterFile(LPCWSTR path) {
  Log(L"after " + std::wstring(path));
  return true;
}

bool RecordingEvents::WaitFinished(int count) {
  const DWORD start = GetTickCount();
  for (;;) {
    {
      CSingleLock lock(&m_lock, TRUE);
      if (m_finished >= count) return true;
      // Reset under the lock that Log holds when it sets the event, so an entry added after this
      // check still wakes the wait below.
      ResetEvent(m_changed.Get());
    }
    if (GetTickCount() - start > kHangGuardMs) return false;
    // The 100 ms slice also covers OnFinished, which raises the count after its log entry has set
    // the event.
    WaitForSingleObject(m_changed.Get(), 100);
  }
}

bool RecordingEvents::WaitFor(const std::wstring& entry) {
  const DWORD start = GetTickCount();
  for (;;) {
    {
      CSingleLock lock(&m_lock, TRUE);
      for (const std::wstring& line : m_log)
        if (line == entry) return true;
      ResetEvent(m_changed.Get());
    }
    if (GetTickCount() - start > kHangGuardMs) return false;
    WaitForSingleObject(m_changed.Get(), 100);
  }
}

std::vector<std::wstring> RecordingEvents::Log() {
  CSingleLock lock(&m_lock, TRUE);
  return m_log;
}

// Returns the matches in log order with the prefix cut off: "state " turns "state 4>3" into "4>3".
std::vector<std::wstring> RecordingEvents::Entries(const std::wstring& prefix) {
  std::vector<std::wstring> found;
  for (const std::wstring& line : Log())
    if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line.substr(prefix.size()));
  return found;
}

std::vector<std::wstring> RecordingEvents::Impersonated() {
  CSingleLock lock(&m_lock, TRUE);
  return m_impersonated;
}

CString FakeSystem::DriveRoot(wchar_t letter) {
  const auto found = roots.find(letter);
  if (found != roots.end()) return found->second.c_str();
  CString root;
  root.Format(L"%c:\\", letter);
  return root;
}

UINT FakeSystem::DriveType(const CString& root) {
  // The match is exact, so a key must equal the text DriveRoot returns, including case and
  // trailing backslash. Unlisted roots count as absent, which keeps the machine's other drives out
  // of a test.
  const auto found = types.find(W(root));
  return found == types.end() ? DRIVE_NO_ROOT_DIR : found->second;
}

}  // namespace scantest
