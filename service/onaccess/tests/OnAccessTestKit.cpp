/*
 * Scripts the engine, the reports and the cloud answers, and assembles the on-access pieces around
 * them for each test. A request goes from the fixture through the file check to the engine double,
 * which judges the file's first bytes and asks the instance's result callback what to do with a
 * threat. Build has to run before requests, because its first worker step readies the scan
 * contexts; later steps happen only when a test calls for them. The quarantine helpers work on the
 * real store, so the fixture clears the test files' records before and after a test.
 */
#include "OnAccessTestKit.h"

#include <SectionMgr.h>
#include <StowbinApi.h>

namespace onaccesstest {

namespace {

// The whole content (the test files are small).
std::string ReadFromHandle(HANDLE file) {
  std::string content;
  char buffer[4096];
  DWORD read = 0;
  // The handle belongs to the caller and may have been read before, so reading starts from the
  // beginning.
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read != 0) content.append(buffer, read);
  return content;
}

// Widens char by char, which is right for ASCII threat names only.
std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

int ScriptedEngine::CreateInstance(BDEngineInstance** instance) {
  // With m_failFrom at 5, calls succeed while the count is 0 to 4 and the next returns 2 without
  // touching *instance. The default of -1 switches this off.
  if (m_failFrom >= 0 && m_instances >= m_failFrom) return 2;
  *instance = new BDEngineInstance();
  // Counts instances ever made; DestroyInstance does not take any off.
  InterlockedIncrement(&m_instances);
  return 0;
}

int ScriptedEngine::DestroyInstance(BDEngineInstance* instance) {
  delete instance;
  return 0;
}

int ScriptedEngine::SetOptions(BDEngineInstance* instance, const EngineOptions* options) {
  instance->options = *options;
  return 0;
}

int ScriptedEngine::SetCallbacks(BDEngineInstance* instance, const BDCallbacks* callbacks) {
  instance->resultCallback = callbacks->result;
  instance->textCallback = callbacks->text;
  return 0;
}

int ScriptedEngine::ApplyOptions(BDEngineInstance* instance, void* context) {
  // Judge hands this pointer to the result callback, so it has to be set before a scan that finds
  // a threat.
  instance->context = context;
  return 0;
}

int ScriptedEngine::ScanHandle(BDEngineInstance* instance, HANDLE file, const wchar_t* path, int,
                               BDScanResult* result) {
  // Counted before the content is judged, so failed scans count too; the tests of repeated scans
  // rely on this.
  InterlockedIncrement(&m_scans);
  return Judge(instance, ReadFromHandle(file), path, file, result);
}

int ScriptedEngine::ScanFile(BDEngineInstance* instance, const wchar_t* path, const wchar_t*, int,
                             BDScanResult* result) {
  InterlockedIncrement(&m_scans);
  if (!zyntest::Exists(path)) return 2;
  // The null handle tells Judge to write a cleaned file by its path.
  return Judge(instance, zyntest::ReadBytes(path), path, nullptr, result);
}

// A disinfection goes through the handle scanned, as the engine's does; a path scan writes the
// path.
int ScriptedEngine::Judge(BDEngineInstance* instance, const std::string& content, const wchar_t* path, HANDLE file,
                          BDScanResult* result) {
  // Returns before the result is filled in, so a caller must not read it after a failure.
  if (content.compare(0, 4, "FAIL") == 0) return 2;
  result->verdict = 1;
  result->threatName = L"";
  if (content.compare(0, 7, "THREAT:") != 0) return 0;
  // The name starts after the seven characters of "THREAT:" and ends at a blank or line end:
  // "THREAT:Trojan.Q CLEANABLE" gives Trojan.Q. Without an end the rest of the content is the
  // name.
  const size_t end = content.find_first_of(" \r\n", 7);
  const std::wstring threat = Widen(content.substr(7, end == std::string::npos ? std::string::npos : end - 7));
  BDEngineResult record = {0, 0, 3, 0, 1, path, path, threat.c_str()};
  // Stays 0 when no callback is set, so such a scan never cleans.
  int answer = 0;
  if (instance->resultCallback) instance->resultCallback(&record, &answer, instance->context);
  result->verdict = 3;
  result->threatName = threat.c_str();
  // Cleaning needs both the callback's answer 2 and the mark in the file. Through a handle the
  // text is written from the start and the file cut behind it, or the tail of the old content
  // would remain.
  if (answer == 2 && content.find(" CLEANABLE") != std::string::npos) {
    const char cleaned[] = "cleaned";
    DWORD written = 0;
    if (file == nullptr)
      WriteTestFile(path, cleaned);
    else if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) != 0 ||
             !WriteFile(file, cleaned, sizeof(cleaned) - 1, &written, nullptr) || !SetEndOfFile(file))
      return 0;  // a handle it may not write: not cleaned
    // Reached only after the rewrite; a handle that refuses it leaves the verdict at 3.
    result->verdict = 2;
  }
  return 0;
}

void RecordingSender::ReportInfection(LPCWSTR path, LPCWSTR threat, LPCWSTR outcome) {
  std::lock_guard<std::mutex> guard(m_lock);
  // The texts are copied into strings, so the caller may release its own afterwards; none of them
  // may be null.
  m_infections.push_back(Infection{path, threat, outcome});
}
void RecordingSender::ReportReceivedFile(LPCWSTR path) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_received.push_back(path);
}
void RecordingSender::ReportDoNotDisturb(int state) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_doNotDisturb.push_back(state);
}
std::vector<Infection> RecordingSender::Infections() {
  std::lock_guard<std::mutex> guard(m_lock);
  // Returns a copy made under the lock, so a test can inspect it while further reports arrive.
  return m_infections;
}
std::vector<std::wstring> RecordingSender::ReceivedFiles() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_received;
}
void RecordingSender::Clear() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_infections.clear();
  m_received.clear();
  m_doNotDisturb.clear();
}
std::vector<int> RecordingSender::DoNotDisturb() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_doNotDisturb;
}

WListQueryRecord* CloudScriptedOut::QueryLocalWList(AVCacheCell*, LPCWSTR path, HANDLE, DWORD* verdict,
                                                    DWORD* cloudFlag, DWORD* size) {
  // With neither flag set the list knows nothing of the file, and the out parameters stay
  // untouched.
  if (!cloud && !webWhite) return nullptr;
  WListQueryRecord* record = new WListQueryRecord();
  record->cbSize = sizeof(WListQueryRecord);
  record->dwCloud = cloud ? 1 : 0;
  record->dwVerdict = webWhite ? 1 : 0;
  if (verdict) *verdict = record->dwVerdict;
  if (cloudFlag) *cloudFlag = record->dwCloud;
  if (size) *size = sizeof(WListQueryRecord);
  return record;
}

BOOL CloudScriptedOut::QueryNetWList(AVCacheCell*, WListQueryRecord** records, DWORD count, DWORD* verdicts) {
  // Counted before netOk is looked at, so a failed query is counted as well.
  ++netQueries;
  if (!netOk) return FALSE;
  for (DWORD i = 0; i < count; ++i) {
    // Takes back the mark set by QueryLocalWList, as the cloud has now answered for this record.
    records[i]->dwCloud = 0;
    verdicts[i] = netVerdict;
  }
  return TRUE;
}

std::wstring WriteTestFile(const std::wstring& name, const std::string& content) {
  // A name containing a backslash is taken as a complete path, so a file in a sub-folder has to be
  // given with its full path.
  const std::wstring path = name.find(L'\\') == std::wstring::npos ? zyntest::BinFolder() + L"files\\" + name : name;
  zyntest::WriteBytes(path, content);
  return path;
}

namespace {

// The store's records whose former path begins with `prefix`.
std::vector<QuarantineRecord> StoreRecords(const std::wstring& prefix, DWORD& store) {
  std::vector<QuarantineRecord> records;
  CString folder;
  // A store of 0 means it could not be prepared or opened. Otherwise it is handed back open, for
  // the caller to use and close.
  store = CSectionMgr::PrepareStoreFolder(L"ZynRec", folder) ? SB_OpenStore(folder) : 0;
  if (store == 0) return records;
  const DWORD find = SB_FindFirstItem(store);
  QuarantineRecord record = {};
  while (find != 0 && SB_FindNextItem(find, &record, store)) {
    if (_wcsnicmp(record.szFormerPath, prefix.c_str(), prefix.size()) == 0) records.push_back(record);
  }
  if (find != 0) SB_FindClose(find, store);
  return records;
}

}  // namespace

std::vector<std::pair<std::wstring, std::wstring>> QuarantinedAs(const std::wstring& path) {
  std::vector<std::pair<std::wstring, std::wstring>> items;
  DWORD store = 0;
  for (const QuarantineRecord& record : StoreRecords(path, store)) {
    // StoreRecords compares prefixes only, so a.exe would also bring a.exe.bak; this keeps the
    // exact path, in any case.
    if (_wcsicmp(record.szFormerPath, path.c_str()) == 0) items.emplace_back(record.szSource, record.szThreat);
  }
  if (store != 0) SB_CloseStore(store);
  return items;
}

void ForgetQuarantinedTestFiles() {
  DWORD store = 0;
  // The records are collected and the search closed before the first deletion, so the store does
  // not change under a running search. The call also sets the store used in the loop body.
  for (const QuarantineRecord& record : StoreRecords(zyntest::BinFolder() + L"files\\", store))
    SB_DeleteItem(record.szStoreName, store);
  if (store != 0) SB_CloseStore(store);
}

// Inside the parentheses the name means the parameter, not the member; null selects the scripted
// engine.
OnAccessFixture::OnAccessFixture(IBDScanner* engine) : engine(engine ? engine : &scripted) {}

void OnAccessFixture::SetUp() {
  // Clears what an earlier run that broke off may have left in the store.
  ForgetQuarantinedTestFiles();
  stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  out.reset(new CRPOutImpl);
  out->Init();
  Build(out.get());
}

void OnAccessFixture::Build(I_RPOutInterface* output) {
  protection.reset();
  // The engine is looked up when the function is called, so it follows a later change of the
  // member.
  OnAccessSetup setup{host, sender, driver, [this] { return engine; }, mainExe, viewerExe, preDefList, stopEvent};
  setup.signedByMaker = signatureTest;
  setup.cacheBound = cacheBound;
  protection.reset(new COnAccessProtection(setup));
  protection->SetOutput(output, nullptr);
  // The state is global and may remain from an earlier protection; the worker step below needs it
  // at 0 to set up the contexts.
  g_nScannerState = 0;
  g_bProtectionOff = 0;
  protection->WorkerStep(options);
  // A failed ASSERT leaves only this function; the calling test goes on.
  ASSERT_TRUE(protection->Check().IsScannerReady());
}

void OnAccessFixture::TearDown() {
  g_bProtectionOff = 1;
  SetEvent(stopEvent);
  // The protection goes before the output object and the event, because it was given both.
  protection.reset();
  out.reset();
  CloseHandle(stopEvent);
  ForgetQuarantinedTestFiles();
  zyntest::DeleteTree(zyntest::BinFolder() + L"files");
}

LONG OnAccessFixture::Request(const std::wstring& path, ULONG flags, DWORD processId, ULONG thread) {
  // Shares everything, so the file can be rewritten or deleted while the request holds it open.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  // A missing file is passed as a null handle, which the check answers with 6.
  HANDLE given = file == INVALID_HANDLE_VALUE ? nullptr : file;
  const LONG answer = protection->Check().ScanFileCallback(thread, processId, path.c_str(), &given, flags);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return answer;
}

const wchar_t kSignaturesVariable[] = L"ZYN_TEST_SIGNATURES";

int RunStagedTests(int argc, wchar_t** argv) {
  // A value that is already set is kept, so a caller can name other signatures.
  if (GetEnvironmentVariableW(kSignaturesVariable, nullptr, 0) == 0)
    SetEnvironmentVariableW(kSignaturesVariable, (zyntest::BinFolder() + L"Plugins\\zyn.ndb").c_str());
  const int staged = zyntest::RunInStagedFolder(
      argc, argv, {L"Zynrp.ini", L"Stowbin.dll", L"wlist.dll", L"antirk.dll", L"SCAN.DLL", L"Wrapper.dll",
                   L"BDFLTLIB.DLL", L"CrashReport.dll", L"onaccess_sleeper.exe"});
  // A negative value means that this process is itself to run the tests; anything else is returned
  // as the exit code.
  if (staged >= 0) return staged;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// Runs one step on the calling thread, so its scans and reports are finished when the test goes
// on.
void OnAccessFixture::WorkerPass() { protection->WorkerStep(options); }

}  // namespace onaccesstest
