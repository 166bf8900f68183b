// The quarantine store end to end under Wine: the real service ("/safemode" body) in a program
// folder of its own with protection on quarantines the test's files as they are written (the
// EICAR test file, noise bytes carrying the disinfectable test pattern, a file with a Chinese
// name); a client staged as ZynRidad.exe beside it lists them newest first, restores them (to
// their former place, byte for byte, or to another folder), deletes them and empties the store.
// A restored file put on the trusted list stays where it is under protection: the viewer's
// command 17 reached the service's router host, which read the list again; one restored without
// it is quarantined again.
#include <SectionMgr.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "FileDigest.h"
#include "ServiceFolder.h"
#include "TestFiles.h"

namespace {

using zyne2e::LinesOf;
using zyne2e::ServiceFolder;
using zyne2e::WorkFolder;
using zyntest::Exists;
using zyntest::ReadBytes;

constexpr DWORD kClientMs = 120000;
constexpr DWORD kHandledMs = 60000;

using zynviewertest::Sha256;

int StoreItems() { return CSectionMgr().CountItems(); }

std::wstring SplitName(const std::wstring& path) { return path.substr(path.rfind(L'\\') + 1); }

// A folder as an argument: no "\" before the closing quote of the client's command line.
std::wstring Unslashed(const std::wstring& folder) { return folder.substr(0, folder.size() - 1); }

struct Item {
  std::wstring storeName, formerPath, source, threat, time;
};

// The client's ITEM lines, in its order.
std::vector<Item> ItemsOf(const std::wstring& output) {
  std::vector<Item> items;
  for (const std::wstring& line : LinesOf(output, L"ITEM ")) {
    std::vector<std::wstring> fields;
    size_t start = 0;
    for (size_t bar; (bar = line.find(L'|', start)) != std::wstring::npos; start = bar + 1)
      fields.push_back(line.substr(start, bar - start));
    fields.push_back(line.substr(start));
    if (fields.size() == 5) items.push_back(Item{fields[0], fields[1], fields[2], fields[3], fields[4]});
  }
  return items;
}

// One service with protection on for the whole suite; every test empties the store first.
class StoreRoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_folder = new ServiceFolder();
    s_folder->SetSetting(11, 0);  // files that cannot be cleaned are deleted
    s_folder->SetSetting(37, 0);  // level 0: every file, not only those on the desktop
    s_work = new WorkFolder(L"zyn_viewer_store", true);
    if (!s_folder->StartService()) return;
    // Protection on; the engine is ready once the first test file was handled.
    const std::wstring out = *s_folder / L"onaccess_client.out";
    s_ready = s_folder->RunAs(L"e2e_onaccess_client.exe", L"Zynvg.exe",
                              L"\"" + out + L"\" on \"detect=" + (*s_work / L"warmup.com") + L"\"",
                              kClientMs) == 0;
  }
  static void TearDownTestSuite() {
    delete s_folder;
    delete s_work;
  }

  void SetUp() override {
    ASSERT_TRUE(s_ready) << "the service did not start protection";
    Viewer({L"empty"});
    ASSERT_EQ(0, StoreItems());
  }

  // Runs the client staged as the viewer with the steps; its output.
  std::wstring Viewer(const std::vector<std::wstring>& steps) {
    const std::wstring out = *s_folder / L"store_client.out";
    std::wstring arguments = L"\"" + out + L"\"";
    for (const std::wstring& step : steps) arguments += L" \"" + step + L"\"";
    EXPECT_EQ(0u, s_folder->RunAs(L"viewer_store_client.exe", L"ZynRidad.exe", arguments, kClientMs));
    return zyne2e::ReadUtf8File(out);
  }

  // Writes the file under protection and waits until the service has taken it into the store
  // and deleted or cleaned it; the SHA-256 of what was written.
  std::string Quarantine(const std::wstring& path, const std::string& bytes) {
    const int before = StoreItems();
    EXPECT_TRUE(zyntest::WriteBytes(path, bytes));
    EXPECT_TRUE(WaitHandled(path, bytes, before + 1)) << "not quarantined";
    return Sha256(bytes);
  }
  static bool WaitHandled(const std::wstring& path, const std::string& written, int items) {
    for (DWORD waited = 0; waited < kHandledMs; waited += 100) {
      if (StoreItems() >= items && (!Exists(path) || ReadBytes(path) != written)) return true;
      Sleep(100);
    }
    return false;
  }
  // The store name of the listed item that was at `path`.
  static std::wstring StoreNameOf(const std::vector<Item>& items, const std::wstring& path) {
    for (const Item& item : items)
      if (item.formerPath == path) return item.storeName;
    return L"?";
  }
  // Writes a file without the test signature and waits until the service has judged it; by then
  // it has judged what was written before it.
  void Settle() { Quarantine(TestFile(L"settle.com"), eicar_); }
  static std::wstring Restored(const std::wstring& name, const wchar_t* outcome) {
    return name + L" " + outcome;
  }

  const std::string eicar_ = enginetest::EicarBytes();
  const std::string noise_ = enginetest::WithPattern(enginetest::NoiseBytes(65536, 7), 30000);
  // Files of their own for every test: what a test restored with trust stays trusted.
  static std::wstring TestFile(const wchar_t* name) {
    const char* test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return *s_work / (std::wstring(test, test + strlen(test)) + L"_" + name);
  }
  const std::wstring eicarPath_ = TestFile(L"eicar.com");
  const std::wstring noisePath_ = TestFile(L"noise.bin");
  const std::wstring chinesePath_ = TestFile(L"病毒样本.com");

  static ServiceFolder* s_folder;
  static WorkFolder* s_work;
  static bool s_ready;
};

ServiceFolder* StoreRoad::s_folder = nullptr;
WorkFolder* StoreRoad::s_work = nullptr;
bool StoreRoad::s_ready = false;

TEST_F(StoreRoad, ListsTheQuarantinedFilesNewestFirst) {
  Quarantine(eicarPath_, eicar_);
  Quarantine(noisePath_, noise_);
  Quarantine(chinesePath_, eicar_);
  EXPECT_TRUE(Exists(noisePath_));  // cleaned where it was, its copy in the store
  const std::vector<Item> items = ItemsOf(Viewer({L"list"}));
  ASSERT_EQ(3u, items.size());
  EXPECT_EQ(chinesePath_, items[0].formerPath);
  EXPECT_EQ(noisePath_, items[1].formerPath);
  EXPECT_EQ(eicarPath_, items[2].formerPath);
  EXPECT_EQ(L"Win32.Zyn.TestPattern", items[1].threat);
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  wchar_t today[16] = {};
  swprintf(today, 16, L"%04u-%02u-%02u ", now.wYear, now.wMonth, now.wDay);
  for (const Item& item : items) {
    EXPECT_EQ(L"Zyn杀毒", item.source);
    EXPECT_EQ(0u, item.time.find(today)) << item.time;
    EXPECT_NE(L"", item.storeName);
  }
  EXPECT_EQ(L"EICAR-Test-File", items[0].threat);
}

TEST_F(StoreRoad, ARestoredFileComesBackWholeAndStaysWhenTrusted) {
  const std::string eicarSha = Quarantine(eicarPath_, eicar_);
  Quarantine(chinesePath_, eicar_);
  const std::vector<Item> listed = ItemsOf(Viewer({L"list"}));
  const std::wstring eicarName = StoreNameOf(listed, eicarPath_);
  const std::wstring chineseName = StoreNameOf(listed, chinesePath_);

  const std::wstring output = Viewer({L"restore=" + eicarName + L"|-|1", L"trusted=" + eicarPath_, L"list"});
  EXPECT_EQ(std::vector<std::wstring>{Restored(eicarName, L"restored")}, LinesOf(output, L"RESTORE "));
  EXPECT_EQ(std::vector<std::wstring>{eicarPath_ + L" 1"}, LinesOf(output, L"TRUSTED "));
  EXPECT_EQ(1u, ItemsOf(output).size());
  ASSERT_TRUE(Exists(eicarPath_));
  EXPECT_EQ(eicarSha, Sha256(ReadBytes(eicarPath_)));

  // Restored without trust, the other one is taken again (its item leaves the store and a new one
  // comes); the trusted one stays.
  const int items = StoreItems();
  EXPECT_EQ(std::vector<std::wstring>{Restored(chineseName, L"restored")},
            LinesOf(Viewer({L"restore=" + chineseName + L"|-|0"}), L"RESTORE "));
  EXPECT_TRUE(WaitHandled(chinesePath_, eicar_, items)) << "an untrusted restored file was left alone";
  Settle();
  EXPECT_TRUE(Exists(eicarPath_));
  EXPECT_EQ(eicarSha, Sha256(ReadBytes(eicarPath_)));
  EXPECT_EQ(std::vector<std::wstring>{chinesePath_}, [&] {
    std::vector<std::wstring> paths;
    for (const Item& item : ItemsOf(Viewer({L"list"})))
      if (item.formerPath != TestFile(L"settle.com")) paths.push_back(item.formerPath);
    return paths;
  }());
}

TEST_F(StoreRoad, AFileIsRestoredIntoAnotherFolderAsItWasTaken) {
  const std::string noiseSha = Quarantine(noisePath_, noise_);
  WorkFolder other(L"zyn_viewer_other", true);
  const std::wstring name = StoreNameOf(ItemsOf(Viewer({L"list"})), noisePath_);
  const std::wstring target = Unslashed(other.Path());
  const std::wstring output =
      Viewer({L"restore=" + name + L"|" + target + L"|1", L"trusted=" + other / SplitName(noisePath_)});
  EXPECT_EQ(std::vector<std::wstring>{Restored(name, L"restored")}, LinesOf(output, L"RESTORE "));
  Settle();  // trusted, the copy is left as it came back
  const std::wstring restored = other / SplitName(noisePath_);
  EXPECT_EQ(std::vector<std::wstring>{restored + L" 1"}, LinesOf(output, L"TRUSTED "));
  EXPECT_EQ(noiseSha, Sha256(ReadBytes(restored)));
  EXPECT_NE(noiseSha, Sha256(ReadBytes(noisePath_)));  // the cleaned file stayed where it was
  EXPECT_EQ(1, StoreItems());  // the settling file's
}

TEST_F(StoreRoad, RefusedRestoresChangeNeitherTheStoreNorTheTrustedList) {
  Quarantine(eicarPath_, eicar_);
  const std::wstring name = StoreNameOf(ItemsOf(Viewer({L"list"})), eicarPath_);
  ASSERT_TRUE(CreateDirectoryW(eicarPath_.c_str(), nullptr));  // a folder where the file was
  const std::wstring output = Viewer({L"restore=" + name + L"|" + TestFile(L"gone") + L"|1",
                                      L"restore=" + name + L"|-|1", L"trusted=" + eicarPath_,
                                      L"restore=x_DeepScanSectionFile_1|" + Unslashed(s_work->Path()) + L"|1", L"delete=DeepScanSectionFile_2",
                                      L"delete=ZQ-no-such-item", L"list"});
  RemoveDirectoryW(eicarPath_.c_str());
  EXPECT_EQ((std::vector<std::wstring>{Restored(name, L"folder-missing"), Restored(name, L"refused"),
                                       Restored(L"x_DeepScanSectionFile_1", L"refused")}),
            LinesOf(output, L"RESTORE "));
  EXPECT_EQ(std::vector<std::wstring>{eicarPath_ + L" 0"}, LinesOf(output, L"TRUSTED "));
  EXPECT_EQ((std::vector<std::wstring>{L"DeepScanSectionFile_2 0", L"ZQ-no-such-item 0"}), LinesOf(output, L"DELETE "));
  ASSERT_EQ(1u, ItemsOf(output).size());
  EXPECT_EQ(name, ItemsOf(output)[0].storeName);
  EXPECT_EQ(1, StoreItems());
}

// Three items, of which one cannot go back (a folder stands at its former place): the two others
// come back, stay under protection and lose their rows; the third keeps its row, is not left on
// the trusted list, and stays in the store.
TEST_F(StoreRoad, RestoreAllBringsBackWhatCanGoBack) {
  const std::string eicarSha = Quarantine(eicarPath_, eicar_);
  const std::string chineseSha = Quarantine(chinesePath_, eicar_);
  const std::wstring blocked = TestFile(L"blocked.com");
  Quarantine(blocked, eicar_);
  ASSERT_TRUE(CreateDirectoryW(blocked.c_str(), nullptr));
  const std::wstring output = Viewer({L"restoreall=1|" + TestFile(L""), L"trusted=" + blocked,
                                      L"trusted=" + chinesePath_, L"list"});
  RemoveDirectoryW(blocked.c_str());
  SCOPED_TRACE(std::string(output.begin(), output.end()));
  EXPECT_EQ(std::vector<std::wstring>{L"3"}, LinesOf(output, L"BEGIN "));
  // From the last row (the oldest item) to the first.
  EXPECT_EQ((std::vector<std::wstring>{eicarPath_, chinesePath_, blocked}), LinesOf(output, L"PROGRESS "));
  EXPECT_EQ(2u, LinesOf(output, L"REMOVED ").size());
  EXPECT_EQ(std::vector<std::wstring>{L"2 1"}, LinesOf(output, L"SUMMARY "));
  EXPECT_EQ((std::vector<std::wstring>{blocked + L" 0", chinesePath_ + L" 1"}), LinesOf(output, L"TRUSTED "));
  ASSERT_EQ(1u, ItemsOf(output).size());
  EXPECT_EQ(blocked, ItemsOf(output)[0].formerPath);
  Settle();
  EXPECT_EQ(eicarSha, Sha256(ReadBytes(eicarPath_)));
  EXPECT_EQ(chineseSha, Sha256(ReadBytes(chinesePath_)));
}

TEST_F(StoreRoad, DeleteTakesOneItemAndEmptyTakesAll) {
  Quarantine(eicarPath_, eicar_);
  Quarantine(chinesePath_, eicar_);
  Quarantine(noisePath_, noise_);
  const std::vector<Item> items = ItemsOf(Viewer({L"list"}));
  const std::wstring name = StoreNameOf(items, eicarPath_);
  const std::wstring output = Viewer({L"delete=" + name, L"list"});
  EXPECT_EQ(std::vector<std::wstring>{name + L" 1"}, LinesOf(output, L"DELETE "));
  EXPECT_EQ(2u, ItemsOf(output).size());
  EXPECT_FALSE(Exists(eicarPath_));
  EXPECT_EQ(std::vector<std::wstring>{L"2"}, LinesOf(Viewer({L"empty", L"list"}), L"EMPTY "));
  EXPECT_EQ(0, StoreItems());
  EXPECT_TRUE(ItemsOf(Viewer({L"list"})).empty());
}

}  // namespace
