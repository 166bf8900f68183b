// The on-access check end to end through the filter driver's control pipe: the service's
// "/safemode" body with protection switched on by a client playing the main program, requests
// (process id, flags, path) that reach each rule of the check in its order, the file-state cache,
// the trusted main program, the quarantine viewer, and a messenger whose ".tmp" file starts the
// watcher that reports the received file with "FN".
#include <FlApi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlRequests.h"
#include "EngineFixture.h"
#include "ServiceFolder.h"
#include "TestFiles.h"
#include "ZynHandle.h"

namespace {

using zyne2e::Answer;
using zyne2e::Ask;
using zyne2e::Eventually;
using zyne2e::kSomeProcess;

constexpr DWORD kProcessWatchMs = 15000;
constexpr DWORD kClientEndMs = 60000;
const ULONG kMessengerTmp = kFlRequestForced | kFlRequestMessenger | kFlRequestWritten;

// A started process, ended with the test.
class Running {
 public:
  explicit Running(HANDLE process) : m_process(process) {}
  ~Running() {
    if (m_process) TerminateProcess(m_process.Get(), 1);
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  DWORD Pid() const { return m_process ? GetProcessId(m_process.Get()) : 0; }
  bool WaitEnd(DWORD timeoutMs) const { return WaitForSingleObject(m_process.Get(), timeoutMs) == WAIT_OBJECT_0; }

 private:
  ZynKernelHandle m_process;
};

struct RuleCase {
  const char* rule;
  std::wstring path;
  ULONG flags;
  FlControlDisposition disposition;
  LONG result;
};

class ControlPipe : public ::testing::Test {
 protected:
  ControlPipe() : work(L"zyn_e2e_control") {
    folder.SetSetting(37, 0);  // level 0: every file, listed extensions only (the default)
    // Written before protection is on, so that the driver's watch mode leaves them alone.
    for (const wchar_t* name : {L"clean.exe", L"cached.exe", L"queued.exe", L"viewed.exe", L"plain.gz"})
      zyntest::WriteBytes(work / name, "an ordinary file");
    zyntest::WriteBytes(work / L"eicar.com", enginetest::EicarBytes());
    CreateDirectoryW((work / L"Cache.IE5").c_str(), nullptr);
    zyntest::WriteBytes(work / L"Cache.IE5\\index.dat", enginetest::EicarBytes());
    CreateDirectoryW((work / L"recv").c_str(), nullptr);
    zyntest::WriteBytes(work / L"recv\\incoming.tmp", "part of a file");
    zyntest::WriteBytes(work / L"recv\\received.doc", "");
  }

  // True once the client's output has a line starting with `prefix`.
  bool ClientSaid(const std::wstring& prefix) const {
    return !zyne2e::LinesOf(zyne2e::ReadUtf8File(out), prefix).empty();
  }

  zyne2e::ServiceFolder folder;
  zyne2e::WorkFolder work;
  const std::wstring out = folder / L"control_client.out";
};

TEST_F(ControlPipe, RequestsReachEachRuleTheCacheTheTrustedProcessesAndTheMessengerWatch) {
  ASSERT_TRUE(folder.StartService());
  // The main program: protection on, then it waits for a received file, then protection off.
  Running client(folder.StartAs(L"e2e_onaccess_client.exe", L"Zynvg.exe", L"\"" + out + L"\" on received off"));
  Running viewer(folder.StartAs(L"onaccess_sleeper.exe", L"ZynRidad.exe", L""));
  Running messenger(folder.StartAs(L"onaccess_sleeper.exe", L"QQ.exe", L""));
  ASSERT_TRUE(Eventually([&] { return ClientSaid(L"GL "); }, 30000));
  EXPECT_EQ(zyne2e::LinesOf(zyne2e::ReadUtf8File(out), L"SS "), std::vector<std::wstring>{L"0"});
  ASSERT_TRUE(zyne2e::WaitForOnAccessScanner(work / L"clean.exe"));

  const std::vector<RuleCase> cases = {
      {"in the program folder: excluded by the driver", folder / L"Zynrp.ini", kFlRequestForced, kFlExcluded, 0},
      {"a missing file: no handle", work / L"missing.exe", kFlRequestForced, kFlAnswered, 6},
      {".IE5\\INDEX.DAT is allowed unscanned", work / L"Cache.IE5\\index.dat", kFlRequestForced, kFlAnswered, 1},
      {"an extension not listed", work / L"plain.gz", 0, kFlAnswered, 13},
      {"0x4000 passes the extension filter", work / L"plain.gz", kFlRequestForced, kFlAnswered, 1},
      {"a synchronous scan finds the test signature", work / L"eicar.com", kFlRequestSync, kFlAnswered, 2},
      {"an unknown file is queued for the worker", work / L"queued.exe", 0, kFlAnswered, 13},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.rule);
    const FlControlReply reply = Ask(kSomeProcess, c.flags, c.path);
    EXPECT_EQ(reply.disposition, c.disposition);
    if (c.disposition == kFlAnswered) {
      EXPECT_EQ(reply.result, c.result);
    }
  }

  // The cache: a clean file scanned once is allowed at once, where an unknown one is queued;
  // 0x80 drops the cached state, and the worker's scan fills it again.
  const std::wstring cached = work / L"cached.exe";
  EXPECT_EQ(Answer(kSomeProcess, kFlRequestForced, cached), 1);
  EXPECT_EQ(Answer(kSomeProcess, 0, cached), 1);
  EXPECT_EQ(Answer(kSomeProcess, 0, cached), 1);
  EXPECT_EQ(Answer(kSomeProcess, kFlRequestRescan, cached), 13);
  EXPECT_TRUE(Eventually([&] { return Answer(kSomeProcess, 0, cached) == 1; }, 30000));

  // The main program from the program folder is trusted: the driver no longer reports it.
  EXPECT_TRUE(Eventually([&] { return Ask(client.Pid(), kFlRequestForced, cached).disposition == kFlBypassed; },
                         kProcessWatchMs));

  // The viewer gets no decision, and its request drops the cached state of the file.
  const std::wstring viewed = work / L"viewed.exe";
  EXPECT_TRUE(Eventually(
      [&] { return Answer(kSomeProcess, kFlRequestForced, viewed) == 1 && Answer(viewer.Pid(), 0, viewed) == 13; },
      kProcessWatchMs));
  EXPECT_EQ(Answer(kSomeProcess, 0, viewed), 13);

  // The messenger's ".tmp" file starts the watcher (no decision then); the first file changed in
  // that folder afterwards is reported to the main program.
  EXPECT_EQ(Answer(kSomeProcess, kMessengerTmp, work / L"recv\\incoming.tmp"), 1);
  ASSERT_TRUE(Eventually([&] { return Answer(messenger.Pid(), kMessengerTmp, work / L"recv\\incoming.tmp") == 13; },
                         kProcessWatchMs));
  zyntest::WriteBytes(work / L"recv\\received.doc", "the received file");
  ASSERT_TRUE(client.WaitEnd(kClientEndMs));
  const std::wstring lines = zyne2e::ReadUtf8File(out);
  EXPECT_EQ(zyne2e::LinesOf(lines, L"FN "), std::vector<std::wstring>{work / L"recv\\received.doc"});

  // "SO" 0: protection off, nothing is decided; the ended main program is reported again.
  EXPECT_EQ(zyne2e::LinesOf(lines, L"SS ").back(), L"1");
  EXPECT_EQ(Answer(kSomeProcess, 0, cached), 13);
  EXPECT_TRUE(Eventually([&] { return Ask(client.Pid(), 0, cached).disposition == kFlAnswered; }, kProcessWatchMs));
  EXPECT_TRUE(folder.StopService());
}

}  // namespace
