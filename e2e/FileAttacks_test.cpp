// What a local user can make the service do to files, tried against the running service: a list
// (ToKill.dat, written by the main program as the user) that names a clean file and a file reached
// through a link the user made, and on-access detections at paths longer than the scan context
// once held, beside a clean file whose path is where the cut fell. Only the threats the user
// asked to be handled are touched; the service is alive at the end.
#include <FlApi.h>
#include <RealtimeLog.h>
#include <SectionMgr.h>
#include <ToKillList.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlRequests.h"
#include "EngineFixture.h"
#include "FileLinks.h"
#include "ServiceFolder.h"
#include "TestFiles.h"
#include "ZynHandle.h"

namespace {

using zyne2e::LinesOf;
using zyne2e::WorkFolder;

constexpr DWORD kClientMs = 240000;
constexpr DWORD kHandledMs = 30000;
const wchar_t kDeleted[] = L"文件已删除";
const std::string kLetter = "a letter of the user's, the size of a test threat";

std::wstring LongForm(const std::wstring& path) { return L"\\\\?\\" + path; }

class FileAttacks : public ::testing::Test {
 protected:
  FileAttacks() {
    folder_.SetSetting(10, 0);  // infected files are handled without asking...
    folder_.SetSetting(11, 0);  // ...and deleted when they cannot be cleaned
    folder_.SetSetting(37, 0);  // every file, wherever it is
  }
  // The result the list task sent for `path` ("?" when none).
  static std::wstring ResultFor(const std::wstring& output, const std::wstring& path) {
    for (const std::wstring& line : LinesOf(output, L"RESULT ")) {
      const size_t at = line.find(L'|') + 1;
      if (line.compare(at, path.size() + 1, path + L"|") == 0) return line.substr(0, at - 1);
    }
    return L"?";
  }
  // The real-time protection log's outcome for `path`, once it holds one (empty after the wait).
  std::wstring LoggedOutcome(const std::wstring& path) const {
    std::wstring outcome;
    zyne2e::Eventually(
        [&] {
          RealtimeLogMap records;
          RealtimeLog::ReadDayFile(folder_.TodayRealtimeLog().c_str(), records);
          for (const auto& item : records)
            if (item.second.path.CompareNoCase(path.c_str()) == 0) outcome = static_cast<LPCWSTR>(item.second.outcome);
          return !outcome.empty();
        },
        kHandledMs);
    return outcome;
  }

  zyne2e::ServiceFolder folder_;
};

// The list names a threat (removed), a clean file (the engine finds nothing: kept) and a threat
// reached through a link to another folder (not the object the path names: kept); one copy goes
// to the store.
TEST_F(FileAttacks, TheListTaskRemovesOnlyAThreatItFindsAtThePathNamed) {
  WorkFolder work{L"zyn_e2e_listed"};
  WorkFolder elsewhere{L"zyn_e2e_elsewhere"};
  const std::wstring threat = work / L"eicar.com", clean = work / L"letter.txt";
  ASSERT_TRUE(zyntest::WriteBytes(threat, enginetest::EicarBytes()));
  ASSERT_TRUE(zyntest::WriteBytes(clean, kLetter));
  ASSERT_TRUE(zyntest::WriteBytes(elsewhere / L"eicar.com", enginetest::EicarBytes()));
  ASSERT_TRUE(zyntest::MakeFolderLink(work / L"linked", elsewhere.Path().substr(0, elsewhere.Path().size() - 1)));
  const std::wstring linked = work / L"linked\\eicar.com";
  ASSERT_TRUE(folder_.StartService());
  const int storedBefore = CSectionMgr().CountItems();
  {
    CToKillListWriter writer((folder_ / L"ToKill.dat").c_str());
    for (const std::wstring& path : {threat, clean, linked}) ASSERT_TRUE(writer.Add(path.c_str(), L"EICAR-Test-File"));
    ASSERT_TRUE(writer.Finish());
  }
  std::wstring list;
  EXPECT_EQ(folder_.RunScanClient(L"list", folder_ / L"ToKill.dat", list, kClientMs), 0u);
  SCOPED_TRACE(std::string(list.begin(), list.end()));
  EXPECT_EQ(ResultFor(list, threat), L"5");
  EXPECT_EQ(ResultFor(list, clean), L"0");
  EXPECT_EQ(ResultFor(list, linked), L"0");
  EXPECT_FALSE(zyntest::Exists(threat));
  EXPECT_EQ(zyntest::ReadBytes(clean), kLetter);
  EXPECT_TRUE(zyntest::Exists(elsewhere / L"eicar.com"));
  EXPECT_EQ(CSectionMgr().CountItems(), storedBefore + 1);
  zyntest::RemoveFolderLink(work / L"linked");
  EXPECT_TRUE(folder_.StopService());
}

// A process that only waits, staged under a name the service looks for; ended with the test.
class Sleeper {
 public:
  Sleeper(const zyne2e::ServiceFolder& folder, const wchar_t* name)
      : m_process(folder.StartAs(L"onaccess_sleeper.exe", name, L"")) {}
  ~Sleeper() {
    if (!m_process) return;
    TerminateProcess(m_process.Get(), 0);
    WaitForSingleObject(m_process.Get(), 10000);
  }

 private:
  ZynKernelHandle m_process;
};

// A clean "...\victim.txt" of exactly 259 characters, and test threats in "...\victim.txtZ\" and
// at 403 characters, opened by some process (their scan queued for the service's worker) and
// opened for a scan at once: the clean file is never copied or removed, each threat's record
// names it whole, and its outcome is what happened to it on disk.
TEST_F(FileAttacks, APathOf259CharactersAndMoreIsActedOnWholeOrNotAtAll) {
  WorkFolder work{L"zyn_e2e_long", true};
  std::wstring folder = work.Path() + L"a folder with a long name";
  while (folder.size() < 200) folder += L"\\a folder with a long name";
  folder += L"\\" + std::wstring(259 - folder.size() - 1 - 11, L'f');
  const std::wstring victim = folder + L"\\victim.txt";
  ASSERT_EQ(victim.size(), 259u);
  ASSERT_TRUE(zyntest::WriteBytes(victim, kLetter));
  std::wstring deep = folder + L"\\";
  while (deep.size() < 403 - 9) deep += L'd';
  deep += L"\\evil.com";
  ASSERT_EQ(deep.size(), 403u);
  const struct {
    std::wstring path;
    ULONG flags;
    LONG answer;
  } cases[] = {
      {victim + L"Z\\evil.com", 0, 13},  // queued for the worker
      {victim + L"Z\\again.com", kFlRequestForced, 2},
      {deep, 0, 13},
  };
  for (const auto& c : cases) ASSERT_TRUE(zyntest::WriteBytes(LongForm(c.path), enginetest::EicarBytes()));
  const Sleeper desktop(folder_, L"explorer.exe");  // the worker starts at once on a desktop
  ASSERT_TRUE(folder_.StartService());
  const std::wstring out = folder_ / L"onaccess_client.out";
  ASSERT_EQ(folder_.RunAs(L"e2e_onaccess_client.exe", L"Zynvg.exe", L"\"" + out + L"\" on", kClientMs), 0u);
  ASSERT_TRUE(zyne2e::WaitForOnAccessScanner(victim));
  const int storedBefore = CSectionMgr().CountItems();

  int copies = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.size());
    EXPECT_EQ(zyne2e::Answer(zyne2e::kSomeProcess, c.flags, c.path), c.answer);
    const std::wstring outcome = LoggedOutcome(c.path);
    ASSERT_FALSE(outcome.empty());
    const bool gone = !zyntest::Exists(LongForm(c.path));
    EXPECT_EQ(gone, outcome == kDeleted);
    copies += gone;
    EXPECT_EQ(zyntest::ReadBytes(victim), kLetter);
  }
  EXPECT_EQ(CSectionMgr().CountItems(), storedBefore + copies);
  EXPECT_TRUE(folder_.StopService());
}

}  // namespace
