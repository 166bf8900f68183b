// The scan tasks as the service runs them: the service's scanner with the real engine (SCAN.DLL
// with the shipped signatures), the real output object with the quarantine store (Stowbin.dll)
// and the forced-delete library (antirk.dll), over real files on disk. The test program runs in
// a program folder of its own.
#include <SectionMgr.h>
#include <StowbinApi.h>
#include <ToKillList.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "AntiRkDll.h"
#include "BDScannerRegistry.h"
#include "EngineFixture.h"
#include "ProtectSettings.h"
#include "RPOutImpl.h"
#include "RPScannerImpl.h"
#include "StagedFolder.h"
#include "TestFiles.h"
#include "ZynHandle.h"

using enginetest::DisinfectPattern;
using enginetest::EicarBytes;
using enginetest::EngineFolder;

namespace {

constexpr DWORD kHangGuardMs = 60000;

std::wstring Folder() { return static_cast<LPCWSTR>(GetModuleFolder()); }

using zyntest::Exists;
using zyntest::ReadBytes;

std::string Win32Sample() { return "MZ clean head " + DisinfectPattern() + " clean tail"; }

// The forced delete is not used on this system's version (Windows 7 and later): the test's
// output hands it to the library all the same.
class ForcingOutput : public CRPOutImpl {
 public:
  ForcingOutput() : m_antiRk(GetModuleFolder() + L"antirk.dll", FALSE) { m_antiRk.LoadDriver(); }
  BOOL KillFile(LPCWSTR path) override {
    m_antiRk.KillFile(path);
    return TRUE;
  }

 private:
  CAntiRkDll m_antiRk;
};

struct Seen {
  std::wstring path, name, threat;
  int32_t state;
};

class RecordingCallback : public I_RPScannerCallback {
 public:
  RecordingCallback() : m_changed(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  int OnScanState(const ScanStateChange* change) override {
    CSingleLock lock(&m_lock, TRUE);
    if (change->previous == 4 && change->current == 3) ++m_finished;
    SetEvent(m_changed.Get());
    return 0;
  }
  int OnScanProgress(const ScanProgressRecord* record, const CloudQueryBlock*) override {
    CSingleLock lock(&m_lock, TRUE);
    progress.push_back(Seen{record->path, record->name, record->threat, record->state});
    return 0;
  }
  int OnFileResult(const ScanProgressRecord* record) override {
    CSingleLock lock(&m_lock, TRUE);
    results[record->path] = record->state;
    return 0;
  }
  int OnItemsProcessed(const NetQueryBatchResult*) override { return 0; }
  int OnScanError(const ScanErrorCode*) override { return 0; }

  // Waits (bounded, as a hang guard) for the end of the `count`-th task.
  bool WaitTasks(int count) {
    const DWORD start = GetTickCount();
    for (;;) {
      {
        CSingleLock lock(&m_lock, TRUE);
        if (m_finished >= count) return true;
        ResetEvent(m_changed.Get());
      }
      if (GetTickCount() - start > kHangGuardMs) return false;
      WaitForSingleObject(m_changed.Get(), 100);
    }
  }
  std::map<std::wstring, std::wstring> Threats() {
    CSingleLock lock(&m_lock, TRUE);
    std::map<std::wstring, std::wstring> threats;
    for (const Seen& seen : progress)
      if (seen.state == 3 || seen.state == 4) threats[seen.name] = seen.threat;
    return threats;
  }

  std::vector<Seen> progress;
  std::map<std::wstring, int32_t> results;

 private:
  CCriticalSection m_lock;
  int m_finished = 0;
  ZynKernelHandle m_changed;
};

// Takes the machine's list of deletions at the next reboot (the forced delete adds to it).
std::wstring TakePendingRenames() {
  const wchar_t* const key = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
  const wchar_t* const name = L"PendingFileRenameOperations";
  DWORD size = 0;
  std::wstring value;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_MULTI_SZ, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    value.resize(size / sizeof(wchar_t) + 1);
    RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_MULTI_SZ, nullptr, &value[0], &size);
  }
  RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, key, name);
  return value;
}

// The quarantine store's record of a former path, or none; the item is taken out again.
bool TakeStoredItem(const std::wstring& formerPath, std::wstring* threat) {
  CString folder;
  if (!CSectionMgr::PrepareStoreFolder(L"ZynRec", folder)) return false;
  const DWORD store = SB_OpenStore(folder);
  if (!store) return false;
  bool found = false;
  std::wstring storeName;
  const DWORD find = SB_FindFirstItem(store);
  QuarantineRecord record = {};
  while (find && !found && SB_FindNextItem(find, &record, store)) {
    if (_wcsicmp(record.szFormerPath, formerPath.c_str()) == 0) {
      found = true;
      *threat = record.szThreat;
      storeName = record.szStoreName;
    }
  }
  if (find) SB_FindClose(find, store);
  if (found) SB_DeleteItem(storeName.c_str(), store);
  SB_CloseStore(store);
  return found;
}

class ScanTaskServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    engineFolder = new EngineFolder();
    engineFolder->InstallDefaultSignatures();
    CBDScannerRegistry::Instance().Register(L"BD", L"", engineFolder->Path().c_str());
  }
  static void TearDownTestSuite() {
    delete engineFolder;
    engineFolder = nullptr;
  }
  void SetUp() override {
    tree = Folder() + L"tree";
    zyntest::DeleteTree(tree);
    output.Init();
    scanner = std::make_unique<CRPScanner_Impl>(&output, &engineStart, nullptr);
    scanner->SetCallback(&callback);
    scanner->SetClientPid(GetCurrentProcessId());  // the lists are this process's user's
  }
  void TearDown() override {
    scanner->SetCallback(nullptr);
    scanner.reset();
    zyntest::DeleteTree(tree);
  }
  // Writes ToKill.dat as the scan page does.
  void WriteList(const std::vector<std::pair<std::wstring, std::wstring>>& entries) {
    CToKillListWriter writer(GetToKillListPath());
    for (const auto& entry : entries) writer.Add(entry.first.c_str(), entry.second.c_str());
    ASSERT_TRUE(writer.Finish());
  }

  static EngineFolder* engineFolder;
  std::wstring tree;
  volatile LONG engineStart = 0;
  ForcingOutput output;
  RecordingCallback callback;
  std::unique_ptr<CRPScanner_Impl> scanner;
};

EngineFolder* ScanTaskServiceTest::engineFolder = nullptr;

TEST_F(ScanTaskServiceTest, CustomScanFindsThreatsInFilesAndArchivesButNotInALockedFile) {
  ASSERT_TRUE(zyntest::WriteBytes(tree + L"\\eicar.com", EicarBytes()));
  ASSERT_TRUE(zyntest::WriteBytes(tree + L"\\clean.txt", "nothing to see"));
  ASSERT_TRUE(zyntest::WriteBytes(tree + L"\\sub\\sample.exe", Win32Sample()));
  ASSERT_TRUE(enginetest::WriteZip(tree + L"\\pack.zip", {{"inner.com", EicarBytes()}, {"readme.txt", "hi"}}));
  ASSERT_TRUE(zyntest::WriteBytes(tree + L"\\locked.com", EicarBytes()));
  HANDLE locked = CreateFileW((tree + L"\\locked.com").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);

  scanner->AddScanPath(tree.c_str());
  scanner->StartScan(3);
  ASSERT_TRUE(callback.WaitTasks(1));
  CloseHandle(locked);

  const std::map<std::wstring, std::wstring> threats = callback.Threats();
  EXPECT_EQ(threats.count(tree + L"\\eicar.com"), 1u);
  EXPECT_EQ(threats.count(tree + L"\\sub\\sample.exe"), 1u);
  EXPECT_EQ(threats.count(tree + L"\\pack.zip=>inner.com"), 1u);
  EXPECT_EQ(threats.count(tree + L"\\locked.com"), 0u);
  EXPECT_EQ(threats.count(tree + L"\\clean.txt"), 0u);
  EXPECT_EQ(threats.at(tree + L"\\eicar.com"), L"EICAR-Test-File");
  EXPECT_EQ(threats.at(tree + L"\\sub\\sample.exe").compare(0, 6, L"Win32."), 0);
}

TEST_F(ScanTaskServiceTest, ListTaskQuarantinesDisinfectsAndDeletesWithAResultForEachFile) {
  const std::wstring eicar = tree + L"\\eicar.com", sample = tree + L"\\sample.exe", missing = tree + L"\\gone.exe",
                     held = tree + L"\\held.com";
  ASSERT_TRUE(zyntest::WriteBytes(eicar, EicarBytes()));
  ASSERT_TRUE(zyntest::WriteBytes(sample, Win32Sample()));
  ASSERT_TRUE(zyntest::WriteBytes(held, EicarBytes()));
  // Open without delete sharing: neither the delete nor the forced delete can remove it.
  HANDLE holder = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  TakePendingRenames();
  WriteList({{eicar, L"EICAR-Test-File"},
             {sample, L"Win32.Zyn.TestPattern"},
             {missing, L"Win32.Gone"},
             {held, L"EICAR-Test-File"}});
  scanner->LoadScanList(GetToKillListPath());
  EXPECT_FALSE(Exists(static_cast<LPCWSTR>(GetToKillListPath())));
  scanner->StartScan(4);
  ASSERT_TRUE(callback.WaitTasks(1));
  CloseHandle(holder);

  EXPECT_EQ(callback.results, (std::map<std::wstring, int32_t>{{eicar, 5}, {sample, 2}, {missing, 5}, {held, 0}}));
  EXPECT_FALSE(Exists(eicar));
  // Disinfected in place: the file stays, without the pattern.
  ASSERT_TRUE(Exists(sample));
  EXPECT_EQ(ReadBytes(sample).find(DisinfectPattern()), std::string::npos);
  std::wstring threat;
  EXPECT_TRUE(TakeStoredItem(eicar, &threat));
  EXPECT_EQ(threat, L"EICAR-Test-File");
  EXPECT_TRUE(TakeStoredItem(sample, &threat));
  EXPECT_EQ(threat, L"Win32.Zyn.TestPattern");
  // The file that stayed has its quarantine copy taken back.
  EXPECT_FALSE(TakeStoredItem(held, &threat));
  EXPECT_TRUE(Exists(held));
  // The forced delete was asked: it left the held file for the next reboot.
  EXPECT_NE(TakePendingRenames().find(held), std::wstring::npos);
}

TEST_F(ScanTaskServiceTest, DeletionListRemovesFilesWithTheForcedDeleteAsFallback) {
  const std::wstring plain = tree + L"\\plain.com", readOnly = tree + L"\\readonly.com";
  ASSERT_TRUE(zyntest::WriteBytes(plain, EicarBytes()));
  ASSERT_TRUE(zyntest::WriteBytes(readOnly, EicarBytes()));
  SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);  // DeleteFileW refuses it
  WriteList({{plain, L"EICAR-Test-File"}, {readOnly, L"EICAR-Test-File"}});
  scanner->LoadScanList2(GetToKillListPath());
  scanner->StartScan(5);
  ASSERT_TRUE(callback.WaitTasks(1));
  EXPECT_EQ(callback.results, (std::map<std::wstring, int32_t>{{plain, 5}, {readOnly, 5}}));
  EXPECT_FALSE(Exists(plain));
  EXPECT_FALSE(Exists(readOnly));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int staged = zyntest::RunInStagedFolder(argc, argv, {}, true);
  if (staged != -1) return staged;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
