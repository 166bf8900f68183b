// Test doubles around the on-access pieces: a scripted engine, recording senders and driver, a
// host with settable answers, an output object that scripts the cloud answers, and a fixture
// that puts the pieces together over the real output object of the staged program folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ProtectionFlags.h"
#include "OnAccessProtection.h"
#include "RPOutImpl.h"
#include "StagedFolder.h"
#include "TestFiles.h"

namespace onaccesstest {

// An engine that judges by content: a file beginning "THREAT:<name>" (up to the line end) holds
// that threat, cleaned by a disinfecting answer when the text goes on with " CLEANABLE"; a file
// beginning "FAIL" cannot be scanned. Everything else is clean.
class ScriptedEngine : public IBDScanner {
 public:
  int Initialize() override { return 0; }
  int Uninitialize() override { return 0; }
  int CreateInstance(BDEngineInstance** instance) override;
  int DestroyInstance(BDEngineInstance* instance) override;
  int GetUpdateTime(BDEngineInstance*, BDEngineDate*) override { return 1; }
  int GetSignatureInfo(BDEngineInstance*, BDEngineDate*) override { return 0; }
  int Reinitialize(BDEngineInstance**) override { return 2; }
  int SetOptions(BDEngineInstance* instance, const EngineOptions* options) override;
  int GetOptions(BDEngineInstance*, EngineOptions*) override { return 0; }
  int SetCallbacks(BDEngineInstance* instance, const BDCallbacks* callbacks) override;
  int ScanSystemAreas(BDEngineInstance*, int, void*) override { return 2; }
  int ApplyOptions(BDEngineInstance* instance, void* context) override;
  int ScanFile(BDEngineInstance* instance, const wchar_t* path, const wchar_t*, int, BDScanResult* result) override;
  int ScanPath(BDEngineInstance*, const wchar_t*, int, BDScanResult*) override { return 2; }
  int ScanHandle(BDEngineInstance* instance, HANDLE file, const wchar_t* path, int, BDScanResult* result) override;
  int Abort(BDEngineInstance*) override { return 0; }
  int DeleteCache() override { return 0; }

  int Scans() const { return m_scans; }
  int Instances() const { return m_instances; }
  void FailInstancesFrom(int count) { m_failFrom = count; }

 private:
  int Judge(BDEngineInstance* instance, const std::string& content, const wchar_t* path, HANDLE file,
            BDScanResult* result);

  volatile LONG m_scans = 0;
  volatile LONG m_instances = 0;
  int m_failFrom = -1;
};

struct Infection {
  std::wstring path, threat, outcome;
};

class RecordingSender : public IOnAccessSender {
 public:
  void ReportInfection(LPCWSTR path, LPCWSTR threat, LPCWSTR outcome) override;
  void ReportReceivedFile(LPCWSTR path) override;
  void ReportDoNotDisturb(int state) override;
  std::vector<Infection> Infections();
  std::vector<std::wstring> ReceivedFiles();
  std::vector<int> DoNotDisturb();
  void Clear();

 private:
  std::mutex m_lock;
  std::vector<Infection> m_infections;
  std::vector<std::wstring> m_received;
  std::vector<int> m_doNotDisturb;
};

class RecordingDriver : public IOnAccessDriver {
 public:
  void InvalidateCacheEntryOfFile(LPCWSTR path) override { invalidated.push_back(path); }
  void RegisterBypassPid(DWORD processId) override { registered.push_back(processId); }
  void WithdrawBypassPid(DWORD processId) override { withdrawn.push_back(processId); }
  std::vector<std::wstring> invalidated;
  std::vector<DWORD> registered, withdrawn;
};

class SettableHost : public IOnAccessHost {
 public:
  DWORD ScanningState() override { return scanning; }
  bool IsOnline() override { return online; }
  void WakeNetQuery() override { ++wakes; }
  DWORD scanning = 0;
  bool online = true;
  int wakes = 0;
};

// The real output object with the white-list library's answers scripted: every file the local
// list is asked about needs the cloud when `cloud` is set, and the cloud answers `netOk` with
// `netVerdict` for every record.
class CloudScriptedOut : public I_RPOutInterface {
 public:
  explicit CloudScriptedOut(CRPOutImpl& real) : m_real(real) {}
  BOOL Init() override { return m_real.Init(); }
  BOOL IsPathInUserWhiteList(LPCWSTR path) override { return m_real.IsPathInUserWhiteList(path); }
  BOOL ReloadUserWList() override { return m_real.ReloadUserWList(); }
  AVCacheCell* CreateAVCache() override { return m_real.CreateAVCache(); }
  void CloseAVCache(AVCacheCell* cell) override { m_real.CloseAVCache(cell); }
  WListQueryRecord* QueryLocalWList(AVCacheCell*, LPCWSTR path, HANDLE, DWORD* verdict, DWORD* cloudFlag,
                                    DWORD* size) override;
  BOOL GetQueryResult(const WListQueryRecord* record, DWORD* verdict, DWORD* cloudFlag, DWORD* size) override {
    return m_real.GetQueryResult(record, verdict, cloudFlag, size);
  }
  void FreeBuffer(WListQueryRecord* record) override { m_real.FreeBuffer(record); }
  BOOL QueryNetWList(AVCacheCell*, WListQueryRecord** records, DWORD count, DWORD* verdicts) override;
  void RestartAVCache(AVCacheCell* cell) override { m_real.RestartAVCache(cell); }
  DWORD InsertWhite(AVCacheCell* cell, const BYTE* keys, DWORD count) override {
    return m_real.InsertWhite(cell, keys, count);
  }
  DWORD DeleteWhite(AVCacheCell* cell, const BYTE* keys, DWORD count) override {
    return m_real.DeleteWhite(cell, keys, count);
  }
  BOOL IsInWhiteCache(LPCWSTR path, HANDLE file) override { return m_real.IsInWhiteCache(path, file); }
  BOOL AddToWhiteCache(LPCWSTR path, HANDLE file) override { return m_real.AddToWhiteCache(path, file); }
  BOOL AddLog(int kind, LPCWSTR path, LPCWSTR threat, LPCWSTR outcome) override {
    return m_real.AddLog(kind, path, threat, outcome);
  }
  CString* AddQuarantine(LPCWSTR path, LPCWSTR second, DWORD number, LPCWSTR source, LPCWSTR threat,
                         DWORD* failure) override {
    return m_real.AddQuarantine(path, second, number, source, threat, failure);
  }
  BOOL DeleteQuarantineItem(CString* item) override { return m_real.DeleteQuarantineItem(item); }
  void FreeString(CString* item) override { m_real.FreeString(item); }
  BOOL KillFile(LPCWSTR path) override { return m_real.KillFile(path); }
  BOOL IsInArfpList(const CString& object, const CString& threat) override {
    return m_real.IsInArfpList(object, threat);
  }
  CString* AddQuarantineFile(HANDLE file, LPCWSTR path, LPCWSTR source, LPCWSTR threat, DWORD* failure) override {
    return m_real.AddQuarantineFile(file, path, source, threat, failure);
  }

  bool cloud = false;
  bool webWhite = false;  // the local list knows the file as white
  bool netOk = true;
  DWORD netVerdict = 0;
  int netQueries = 0;

 private:
  CRPOutImpl& m_real;
};

// A file of the staged program folder's test area, written with `content`.
std::wstring WriteTestFile(const std::wstring& name, const std::string& content);
// The quarantine store's items whose former path is `path`: (source, threat) of each.
std::vector<std::pair<std::wstring, std::wstring>> QuarantinedAs(const std::wstring& path);
// Takes the items of the test files out of the store again.
void ForgetQuarantinedTestFiles();

// The on-access pieces over the real output object, protection on, contexts initialised.
class OnAccessFixture : public ::testing::Test {
 public:
  explicit OnAccessFixture(IBDScanner* engine = nullptr);
  void SetUp() override;
  void TearDown() override;

  // A driver request for an existing file (opened for reading as the driver does).
  LONG Request(const std::wstring& path, ULONG flags, DWORD processId = 1234, ULONG thread = 0);
  void WorkerPass();

  ScriptedEngine scripted;
  IBDScanner* engine;
  SettableHost host;
  RecordingSender sender;
  RecordingDriver driver;
  CPreDefList preDefList{L"", L"C:\\nonexistent-folder\\"};
  HANDLE stopEvent = nullptr;
  std::unique_ptr<CRPOutImpl> out;
  std::unique_ptr<COnAccessProtection> protection;
  EngineOptions options{};
  size_t cacheBound = FileStateCache::kDefaultBound;
  CProcessWatch::MakerSignatureTest signatureTest = CProcessWatch::DefaultSignatureTest();
  CString mainExe = L"C:\\nowhere\\Zynvg.exe";
  CString viewerExe = L"C:\\nowhere\\ZynRidad.exe";

  void Build(I_RPOutInterface* output);
};

// The test program's main: it runs again in a staged program folder with the stand-ins the
// on-access pieces load; the engine's default signatures are named in ZYN_TEST_SIGNATURES.
int RunStagedTests(int argc, wchar_t** argv);
extern const wchar_t kSignaturesVariable[];

}  // namespace onaccesstest
