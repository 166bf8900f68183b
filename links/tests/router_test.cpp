// The router client library talking to router_peer.exe, another process, through the real
// Router.dll in a program folder of its own (the peer staged as Zynvg.exe, a program the router
// takes registrations from): registration, replies and their callbacks, time-outs, the
// handler-not-found reply, absent endpoints, the router restarting and a client destroyed while
// a send waits.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <thread>

#include "Communicator.h"
#include "RouterClient.h"
#include "StagedFolder.h"

namespace {

// The test name separates the pipes of tests in one run, and the process id separates runs that go
// on at the same time.
std::string UniquePipe(const char* tag) {
  return std::string("\\\\.\\pipe\\ZynRouterTest-") + tag + "-" +
         std::to_string(GetCurrentProcessId());
}

// router_peer.exe, staged as Zynvg.exe, serving as endpoint `name`; ended when the object goes.
class PeerProcess {
 public:
  PeerProcess(const std::string& pipe, const char* name) {
    // FALSE lets the copy replace the one an earlier test left. That works only once the earlier
    // peer has ended, as Windows does not overwrite a running program.
    CopyFileW((zyntest::BinFolder() + L"router_peer.exe").c_str(), (zyntest::BinFolder() + L"Zynvg.exe").c_str(),
              FALSE);
    // Pipe and name are passed unquoted and widened character by character, so both must be ASCII
    // without spaces.
    std::wstring commandLine = L"\"" + zyntest::BinFolder() + L"Zynvg.exe\" " +
                               std::wstring(pipe.begin(), pipe.end()) + L" " +
                               std::wstring(name, name + std::strlen(name));
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    if (CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &m_process)) {
      CloseHandle(m_process.hThread);
    } else {
      // A failed start leaves a null handle, so the destructor skips it and Id() returns 0. The
      // test then fails later, when the endpoint never answers.
      m_process = PROCESS_INFORMATION{};
    }
  }
  ~PeerProcess() {
    if (m_process.hProcess) {
      TerminateProcess(m_process.hProcess, 0);
      // TerminateProcess returns before the process is gone. Waiting frees its executable for the
      // copy that the next PeerProcess makes.
      WaitForSingleObject(m_process.hProcess, 5000);
      CloseHandle(m_process.hProcess);
    }
  }
  DWORD Id() const { return m_process.dwProcessId; }

 private:
  PROCESS_INFORMATION m_process = {};
};

// Records the reply a callback was given.
struct ReplyCatcher {
  // A manual-reset event stays set, so Wait can be repeated, and Wait(0) asks whether the callback
  // has already run.
  ZynKernelHandle called{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  RouterMessageHeader header = {};
  std::string body;

  static void Callback(void* context, const RouterMessageHeader* header, const void* body,
                       uint32_t length) {
    ReplyCatcher* self = static_cast<ReplyCatcher*>(context);
    self->header = *header;
    // A null body is stored as an empty string whatever `length` says.
    self->body.assign(static_cast<const char*>(body), body ? length : 0);
    // Set last, so that whoever Wait releases finds header and body complete.
    SetEvent(self->called.Get());
  }
  bool Wait(DWORD timeout = 10000) const {
    return WaitForSingleObject(called.Get(), timeout) == WAIT_OBJECT_0;
  }
};

// Waits until `target` answers through `client`: both are connected and registered.
bool AwaitEndpoint(CRouterClient* client, const char* target) {
  for (int attempt = 0; attempt < 400; ++attempt) {
    ReplyCatcher catcher;
    // The result is ignored because any reply with a name in its header will do. "Tester" and
    // "Twin" have no handler for command 2, and their handler-not-found reply still proves that
    // they are registered; an absent endpoint comes back with an empty name.
    RouterSend(client, target, 2, "ping", 4, 2000, ReplyCatcher::Callback, &catcher, nullptr);
    if (catcher.header.name[0] != 0) return true;
    Sleep(25);
  }
  return false;
}

// `delay` is how long the peer sleeps and `timeout` how long the send waits, so a smaller
// `timeout` forces a time-out. `catcher` must then outlive the late reply, which still calls it.
uint32_t SendSlow(CRouterClient* client, uint32_t delay, uint32_t timeout, ReplyCatcher& catcher) {
  return RouterSend(client, "Peer", 3, &delay, sizeof(delay), timeout, ReplyCatcher::Callback,
                    &catcher, nullptr);
}

class RouterTest : public ::testing::Test {
 protected:
  // The router must listen before the others can connect. The peer registers in its own time, so
  // the last step waits for it; otherwise a test's first request could find no "Peer".
  void SetUp() override {
    m_pipe = UniquePipe(::testing::UnitTest::GetInstance()->current_test_info()->name());
    m_listener = Communicator::StartListen2(m_pipe.c_str());
    ASSERT_NE(m_listener, nullptr);
    m_peer.reset(new PeerProcess(m_pipe, "Peer"));
    ASSERT_EQ(RouterCreate(&m_client, m_pipe.c_str(), "Tester"), kRouterOk);
    ASSERT_NE(m_client, nullptr);
    ASSERT_TRUE(AwaitEndpoint(m_client, "Peer"));
  }
  // Both endpoints go before the router they are connected to.
  void TearDown() override {
    RouterDestroy(m_client);
    m_peer.reset();
    Communicator::StopListen2(m_listener);
  }

  std::string m_pipe;
  void* m_listener = nullptr;
  std::unique_ptr<PeerProcess> m_peer;
  CRouterClient* m_client = nullptr;
};

TEST_F(RouterTest, RequestsReachThePeerProcessAndRepliesReachTheCallback) {
  ReplyCatcher catcher;
  RouterSendProgress progress = {};
  ASSERT_EQ(RouterSend(m_client, "Peer", 2, "hello", 5, 5000, ReplyCatcher::Callback, &catcher,
                       &progress),
            kRouterOk);
  // A zero wait succeeds only if the callback ran before RouterSend returned.
  ASSERT_TRUE(catcher.Wait(0));  // called before the send returned
  EXPECT_EQ(progress.state, 2u);
  EXPECT_EQ(catcher.header.sequence, progress.sequence);
  // The length in the word counts the header too, so the five bytes of "hello" are added to
  // kRouterHeaderSize.
  EXPECT_EQ(catcher.header.word, RouterMakeWord(false, 2, kRouterHeaderSize + 5));
  EXPECT_STREQ(catcher.header.name, "Peer");
  EXPECT_EQ(catcher.body, "hello");

  RouterSendProgress next = {};
  CIOVec reply;
  ASSERT_EQ(RouterSendAndWait(m_client, "Peer", 6, nullptr, 0, &reply, &next), kRouterOk);
  EXPECT_NE(next.sequence, progress.sequence);
  ASSERT_EQ(reply.Size(), 4u);
  uint32_t peerId = 0;
  std::memcpy(&peerId, reply.Data(), 4);
  EXPECT_EQ(peerId, m_peer->Id());
}

TEST_F(RouterTest, CommandWithoutHandlerGetsTheHandlerNotFoundReply) {
  ReplyCatcher catcher;
  // The result reports the missing handler, and the callback still receives the reply with its
  // explanation.
  EXPECT_EQ(
      RouterSend(m_client, "Peer", 5, "x", 1, 5000, ReplyCatcher::Callback, &catcher, nullptr),
      kRouterNoHandler);
  EXPECT_EQ(catcher.header.word, RouterMakeWord(false, kRouterCommandNotFound, 58));
  // The text is a literal of its own because a hex escape takes every hex digit after it, and the
  // 'C' of "Command" is one. The second word, 0x1A or 26, is the text's 25 characters and its NUL.
  // The body is thus 8 + 26 = 34 bytes, which with a 24-byte header makes the 58 above.
  const char expected[] =
      "\x06\x00\x00\xC0\x1A\x00\x00\x00"
      "Command handler not found";
  EXPECT_EQ(catcher.body, std::string(expected, sizeof(expected)));
}

TEST_F(RouterTest, RequestToAnAbsentEndpointComesBackWithAnEmptyName) {
  ReplyCatcher catcher;
  RouterSendProgress progress = {};
  // The send itself succeeds. Only the empty name in the returned header tells the caller that
  // nobody took the request.
  EXPECT_EQ(
      RouterSend(m_client, "Nobody", 9, "x", 1, 5000, ReplyCatcher::Callback, &catcher, &progress),
      kRouterOk);
  EXPECT_EQ(catcher.header.word, RouterMakeWord(false, 9, kRouterHeaderSize));
  EXPECT_EQ(catcher.header.sequence, progress.sequence);
  // Building the string with an explicit size compares the whole name field, not just the part
  // before the first zero.
  EXPECT_EQ(std::string(catcher.header.name, kRouterNameSize), std::string(kRouterNameSize, '\0'));
  EXPECT_TRUE(catcher.body.empty());
}

TEST_F(RouterTest, TimedOutSendsGiveTheirLateReplyToTheCallback) {
  ReplyCatcher late;
  EXPECT_EQ(SendSlow(m_client, 800, 200, late), kRouterTimeout);
  ASSERT_TRUE(late.Wait());
  EXPECT_EQ(late.body, "late");
  EXPECT_STREQ(late.header.name, "Peer");

  ReplyCatcher immediate;
  // With a callback, a zero time-out returns kRouterTimeout at once and the reply still arrives
  // later. Without a callback or reply buffer, as below, the same zero gives kRouterOk.
  EXPECT_EQ(SendSlow(m_client, 100, 0, immediate), kRouterTimeout);
  ASSERT_TRUE(immediate.Wait());
  EXPECT_EQ(immediate.body, "late");

  // Fire-and-forget: neither callback nor reply buffer, nothing waited for.
  RouterSendProgress progress = {};
  const uint32_t delay = 1;
  EXPECT_EQ(RouterSend(m_client, "Peer", 3, &delay, 4, 0, nullptr, nullptr, &progress), kRouterOk);
  EXPECT_EQ(progress.state, 2u);
}

TEST_F(RouterTest, BodyAndNameLimits) {
  std::string largest(kRouterMaxBody, '\0');
  // Since 7 is odd, i * 7 runs through all 256 byte values before it repeats, so bytes lost or
  // moved in the echo would show.
  for (size_t i = 0; i < largest.size(); ++i) largest[i] = static_cast<char>(i * 7);
  CIOVec reply;
  ASSERT_EQ(RouterSendAndWait(m_client, "Peer", 2, largest.data(), kRouterMaxBody, &reply, nullptr),
            kRouterOk);
  ASSERT_EQ(reply.Size(), largest.size());
  EXPECT_TRUE(std::memcmp(reply.Data(), largest.data(), largest.size()) == 0);

  largest.push_back('x');
  EXPECT_EQ(
      RouterSendAndWait(m_client, "Peer", 2, largest.data(), kRouterMaxBody + 1, &reply, nullptr),
      kRouterTooLong);
  // Fifteen characters are the longest name taken. The fifteen-character one below succeeds
  // although nobody holds it, as a request to an absent endpoint also returns kRouterOk.
  EXPECT_EQ(RouterSendAndWait(m_client, "SixteenCharName!", 2, "x", 1, &reply, nullptr),
            kRouterTooLong);
  EXPECT_EQ(RouterSendAndWait(m_client, nullptr, 2, "x", 1, &reply, nullptr), kRouterTooLong);
  EXPECT_EQ(RouterSendAndWait(m_client, "FifteenCharName", 2, "x", 1, &reply, nullptr), kRouterOk);

  // Starting from a non-null value shows that a failed RouterCreate sets the pointer to null
  // itself.
  CRouterClient* client = reinterpret_cast<CRouterClient*>(1);
  EXPECT_EQ(RouterCreate(&client, m_pipe.c_str(), "SixteenCharName!"), kRouterTooLong);
  EXPECT_EQ(client, nullptr);
  EXPECT_EQ(RouterCreate(&client, nullptr, "Name"), kRouterTooLong);
  ASSERT_EQ(RouterCreate(&client, m_pipe.c_str(), "FifteenCharName"), kRouterOk);
  EXPECT_NE(client, nullptr);
  RouterDestroy(client);
}

int AnswerA(void*, const RouterMessageHeader*, const void*, uint32_t, CIOVec* reply) {
  return reply->Append("A", 1), 0;
}
int AnswerB(void*, const RouterMessageHeader*, const void*, uint32_t, CIOVec* reply) {
  return reply->Append("B", 1), 0;
}

TEST_F(RouterTest, FirstHandlerOfACommandStaysAndANullHandlerRemovesIt) {
  EXPECT_EQ(RouterRegisterHandler(m_client, 40, AnswerA, nullptr), kRouterOk);
  // The second registration also returns kRouterOk but changes nothing; only the answer "A" below
  // reveals which handler stayed.
  EXPECT_EQ(RouterRegisterHandler(m_client, 40, AnswerB, nullptr), kRouterOk);
  ASSERT_TRUE(AwaitEndpoint(m_client, "Tester"));  // its own name: a request to itself
  CIOVec reply;
  ASSERT_EQ(RouterSendAndWait(m_client, "Tester", 40, nullptr, 0, &reply, nullptr), kRouterOk);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.Data()), reply.Size()), "A");

  RouterRegisterHandler(m_client, 40, nullptr, nullptr);
  EXPECT_EQ(RouterSendAndWait(m_client, "Tester", 40, nullptr, 0, &reply, nullptr),
            kRouterNoHandler);

  EXPECT_EQ(RouterRegisterHandler(nullptr, 40, AnswerA, nullptr), kRouterNullClient);
  EXPECT_EQ(RouterSend(nullptr, "Peer", 2, nullptr, 0, 0, nullptr, nullptr, nullptr),
            kRouterNullClient);
  EXPECT_EQ(RouterSendAndWait(nullptr, "Peer", 2, nullptr, 0, &reply, nullptr), kRouterNullClient);
}

// Whose answer comes back for a request to `name` on command 40 ("A" or "B"; empty for none).
std::string AnswerOf(CRouterClient* client, const char* name) {
  // An absent endpoint gives kRouterOk with an empty reply, so that case ends up as an empty
  // string just like a failed send.
  CIOVec reply;
  if (RouterSendAndWait(client, name, 40, nullptr, 0, &reply, nullptr) != kRouterOk) return std::string();
  return std::string(reinterpret_cast<const char*>(reply.Data()), reply.Size());
}

// The router refuses a name that a live connection holds; the refused client asks again until
// it is free, and then holds it.
TEST_F(RouterTest, ARefusedNameIsAskedForAgainAndTakenOnceItIsFree) {
  CRouterClient* first = nullptr;
  CRouterClient* second = nullptr;
  ASSERT_EQ(RouterCreate(&first, m_pipe.c_str(), "Twin"), kRouterOk);
  RouterRegisterHandler(first, 40, AnswerA, nullptr);
  // The first client must hold the name before the second asks for it, or either of them could
  // win.
  ASSERT_TRUE(AwaitEndpoint(m_client, "Twin"));
  // Creation succeeds even though the name is taken, so the refusal shows only in whose answer
  // comes back.
  ASSERT_EQ(RouterCreate(&second, m_pipe.c_str(), "Twin"), kRouterOk);
  RouterRegisterHandler(second, 40, AnswerB, nullptr);
  for (int round = 0; round < 10; ++round) EXPECT_EQ(AnswerOf(m_client, "Twin"), "A");
  RouterDestroy(first);
  std::string answer;
  // Allows about five seconds of pauses for the second client's next try. Until then the name may
  // belong to nobody, and the answer is empty.
  for (int attempt = 0; attempt < 100 && answer != "B"; ++attempt) {
    answer = AnswerOf(m_client, "Twin");
    if (answer != "B") Sleep(50);
  }
  EXPECT_EQ(answer, "B");
  RouterDestroy(second);
}

TEST_F(RouterTest, ReconnectsAndRegistersAgainAfterTheRouterRestarts) {
  // Volatile makes the polling loop read the state afresh each time, as the waiting thread changes
  // it through the pointer it passes on.
  volatile RouterSendProgress progress = {};
  uint32_t waited = 0;
  std::thread waiter([&] {
    const uint32_t delay = 1500;
    CIOVec reply;
    waited = RouterSendAndWait(m_client, "Peer", 3, &delay, sizeof(delay), &reply,
                               const_cast<RouterSendProgress*>(&progress));
  });
  while (progress.state != 1) Sleep(10);
  // State 1 shows that the request is under way, and the peer's 1.5 seconds keep it unanswered, so
  // the stop hits a send that is still waiting.
  Communicator::StopListen2(m_listener);
  // TearDown stops whatever this holds, so the stopped listener must not stay in it if the test
  // ends early.
  m_listener = nullptr;
  // Joining first makes `waited` final before it is read.
  waiter.join();
  EXPECT_EQ(waited, kRouterDisconnected);

  while (m_client->IsConnected()) Sleep(10);
  EXPECT_EQ(RouterSend(m_client, "Peer", 2, "x", 1, 1000, nullptr, nullptr, nullptr),
            kRouterNotConnected);

  // The same pipe name is used again, and neither client nor peer is told: both must reconnect and
  // register by themselves for the last check to pass.
  m_listener = Communicator::StartListen2(m_pipe.c_str());
  ASSERT_NE(m_listener, nullptr);
  EXPECT_TRUE(AwaitEndpoint(m_client, "Peer"));
}

TEST_F(RouterTest, DestroyWhileWaitingEndsTheWait) {
  // Uses a client of its own, because TearDown destroys m_client and a client may be destroyed
  // only once.
  CRouterClient* client = nullptr;
  ASSERT_EQ(RouterCreate(&client, m_pipe.c_str(), "Waiter"), kRouterOk);
  ASSERT_TRUE(AwaitEndpoint(client, "Peer"));
  volatile RouterSendProgress progress = {};
  uint32_t waited = 0;
  std::thread waiter([&] {
    const uint32_t delay = 3000;
    CIOVec reply;
    waited = RouterSendAndWait(client, "Peer", 3, &delay, sizeof(delay), &reply,
                               const_cast<RouterSendProgress*>(&progress));
  });
  while (progress.state != 1) Sleep(10);
  // The peer sleeps for three seconds, so the request is still unanswered here. The wait must end
  // with kRouterShutdown, which tells a destroyed client from a lost router.
  RouterDestroy(client);
  waiter.join();
  EXPECT_EQ(waited, kRouterShutdown);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Runs before InitGoogleTest, which removes its own flags from argv, so the staged run can still
  // receive them. A result of zero or more is the exit code to return; a negative one means that
  // the tests run in this process.
  const int staged = zyntest::RunInStagedFolder(argc, argv, {L"Router.dll", L"router_peer.exe"});
  if (staged >= 0) return staged;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
