// Router.dll against raw pipe clients: registration, delivery by name, replies under the
// requester's own sequence, undelivered requests, dropped connections and the sender lookup; and
// the router with checks and limits of the test's own: names that are held or refused, clients
// that never register, the bound on connections, long messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "Communicator.h"
#include "ObjectSecurity.h"
#include "PipeRead.h"
#include "PipeSecurity.h"
#include "RouterMessage.h"
#include "RouterServer.h"
#include "ZynHandle.h"

namespace {

std::string UniquePipe(const char* tag) {
  return std::string("\\\\.\\pipe\\ZynRouterServerTest-") + tag + "-" +
         std::to_string(GetCurrentProcessId());
}

struct Message {
  RouterMessageHeader header;
  std::vector<uint8_t> body;
};

// A client that speaks the frame by hand, one whole message per pipe write.
class RawClient {
 public:
  explicit RawClient(const std::string& pipe)
      : m_event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    // The router makes the next instance right after a client took the last one.
    for (int attempt = 0; attempt < 100 && !m_pipe.IsValid(); ++attempt) {
      m_pipe.Reset(CreateFileA(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
      if (!m_pipe.IsValid()) WaitNamedPipeA(pipe.c_str(), 50);
    }
    DWORD mode = PIPE_READMODE_MESSAGE;
    if (m_pipe.IsValid()) SetNamedPipeHandleState(m_pipe.Get(), &mode, nullptr, nullptr);
  }
  bool IsOpen() const { return m_pipe.IsValid(); }
  HANDLE Handle() const { return m_pipe.Get(); }
  void Close() { m_pipe.Reset(); }

  void Send(bool request, uint32_t command, uint32_t sequence, const char* name,
            const void* body = nullptr, uint32_t length = 0) {
    std::vector<uint8_t> message(kRouterHeaderSize + length);
    RouterMessageHeader header = {};
    header.word = RouterMakeWord(request, command, kRouterHeaderSize + length);
    header.sequence = sequence;
    RouterSetName(header.name, name);
    std::memcpy(message.data(), &header, kRouterHeaderSize);
    if (length) std::memcpy(message.data() + kRouterHeaderSize, body, length);
    OVERLAPPED overlapped = {};
    overlapped.hEvent = m_event.Get();
    DWORD written = 0;
    WriteFile(m_pipe.Get(), message.data(), static_cast<DWORD>(message.size()), nullptr,
              &overlapped);
    ASSERT_TRUE(GetOverlappedResult(m_pipe.Get(), &overlapped, &written, TRUE));
  }
  // Registers the name; what the router's answer says this connection holds ("" refused).
  std::string Register(const char* name) {
    char field[kRouterNameSize];
    RouterSetName(field, name);
    Send(true, kRouterCommandRegister, 0x77, "", field, sizeof(field));
    Message answer;
    if (!Receive(answer) || RouterIsRequest(answer.header.word) ||
        RouterCommandOf(answer.header.word) != kRouterCommandRegister || answer.header.sequence != 0x77)
      return "no answer";
    return std::string(answer.header.name, RouterNameLength(answer.header.name));
  }
  // False once the router has dropped this connection.
  bool Alive() const {
    DWORD available = 0;
    return PeekNamedPipe(m_pipe.Get(), nullptr, 0, nullptr, &available, nullptr) != FALSE;
  }
  // The next message, or false when none comes within `timeout` ms.
  bool Receive(Message& message, DWORD timeout = 5000) {
    std::vector<uint8_t> buffer(70000);
    DWORD read = 0;
    if (!zyntest::ReadWithin(m_pipe.Get(), m_event.Get(), buffer, timeout, read) || read < kRouterHeaderSize)
      return false;
    std::memcpy(&message.header, buffer.data(), kRouterHeaderSize);
    message.body.assign(buffer.begin() + kRouterHeaderSize, buffer.begin() + read);
    return true;
  }

 private:
  ZynKernelHandle m_pipe;
  ZynKernelHandle m_event;
};

// Waits until `name` is registered: a probe to it reaches `target` instead of coming back.
void AwaitRegistered(RawClient& prober, RawClient& target, const char* name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    prober.Send(true, 99, 1, name);
    Message message;
    if (target.Receive(message, 200)) {
      target.Send(false, 99, message.header.sequence, name);
      ASSERT_TRUE(prober.Receive(message));
      return;
    }
    ASSERT_TRUE(prober.Receive(message));  // the undelivered reply
  }
  FAIL() << name << " never registered";
}

class RouterServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pipe = UniquePipe(::testing::UnitTest::GetInstance()->current_test_info()->name());
    m_listener = Communicator::StartListen2(m_pipe.c_str());
    ASSERT_NE(m_listener, nullptr);
  }
  void TearDown() override { Communicator::StopListen2(m_listener); }

  std::string m_pipe;
  void* m_listener = nullptr;
};

TEST_F(RouterServerTest, DeliversByNameAndReturnsTheReplyUnderTheRequestersSequence) {
  RawClient host(m_pipe), proxy(m_pipe);
  ASSERT_TRUE(host.IsOpen() && proxy.IsOpen());
  EXPECT_EQ(host.Register("Host"), "Host");
  EXPECT_EQ(proxy.Register("Proxy"), "Proxy");
  AwaitRegistered(proxy, host, "Host");

  const char payload[] = "scan";
  proxy.Send(true, 3, 0x1234, "Host", payload, sizeof(payload));
  Message request;
  ASSERT_TRUE(host.Receive(request));
  EXPECT_TRUE(RouterIsRequest(request.header.word));
  EXPECT_EQ(RouterCommandOf(request.header.word), 3u);
  EXPECT_STREQ(request.header.name, "Host");
  EXPECT_EQ(request.body, std::vector<uint8_t>(payload, payload + sizeof(payload)));

  // While the request waits for its answer the host can learn who sent it.
  DWORD sender = 0;
  ASSERT_TRUE(Communicator::GetSenderProcessId(m_listener, request.header.sequence, &sender));
  EXPECT_EQ(sender, GetCurrentProcessId());

  const uint32_t answer = 7;
  host.Send(false, 3, request.header.sequence, "", &answer, sizeof(answer));
  Message reply;
  ASSERT_TRUE(proxy.Receive(reply));
  EXPECT_FALSE(RouterIsRequest(reply.header.word));
  EXPECT_EQ(reply.header.sequence, 0x1234u);
  EXPECT_STREQ(reply.header.name, "Host");  // named after the endpoint that answered
  ASSERT_EQ(reply.body.size(), 4u);
  EXPECT_EQ(std::memcmp(reply.body.data(), &answer, 4), 0);
  EXPECT_FALSE(Communicator::GetSenderProcessId(m_listener, request.header.sequence, &sender));
}

TEST_F(RouterServerTest, RequestToAnAbsentEndpointComesBackWithoutAName) {
  RawClient proxy(m_pipe);
  proxy.Register("Proxy");
  proxy.Send(true, 17, 42, "Nobody");
  Message reply;
  ASSERT_TRUE(proxy.Receive(reply));
  EXPECT_EQ(reply.header.word, RouterMakeWord(false, 17, kRouterHeaderSize));
  EXPECT_EQ(reply.header.sequence, 42u);
  EXPECT_EQ(std::string(reply.header.name, kRouterNameSize), std::string(kRouterNameSize, '\0'));
  EXPECT_TRUE(reply.body.empty());
}

TEST_F(RouterServerTest, DroppedEndpointLosesItsNameAndItsOpenRequestsComeBack) {
  RawClient proxy(m_pipe);
  {
    RawClient host(m_pipe);
    host.Register("Host");
    AwaitRegistered(proxy, host, "Host");
    proxy.Send(true, 7, 5, "Host");
    Message request;
    ASSERT_TRUE(host.Receive(request));
    host.Close();  // goes away without answering
  }
  Message reply;
  ASSERT_TRUE(proxy.Receive(reply));
  EXPECT_EQ(reply.header.word, RouterMakeWord(false, 7, kRouterHeaderSize));
  EXPECT_EQ(reply.header.sequence, 5u);
  EXPECT_EQ(reply.header.name[0], 0);

  proxy.Send(true, 7, 6, "Host");
  ASSERT_TRUE(proxy.Receive(reply));
  EXPECT_EQ(reply.header.sequence, 6u);
  EXPECT_EQ(reply.header.name[0], 0);
}

TEST_F(RouterServerTest, RefusesRepliesFromAnEndpointThatWasNotAsked) {
  RawClient host(m_pipe), proxy(m_pipe), other(m_pipe);
  host.Register("Host");
  proxy.Register("Proxy");
  AwaitRegistered(proxy, host, "Host");
  proxy.Send(true, 9, 77, "Host");
  Message request;
  ASSERT_TRUE(host.Receive(request));
  other.Send(false, 9, request.header.sequence, "Host");
  Message reply;
  EXPECT_FALSE(proxy.Receive(reply, 300));
  host.Send(false, 9, request.header.sequence, "Host");
  ASSERT_TRUE(proxy.Receive(reply));
  EXPECT_EQ(reply.header.sequence, 77u);
}

// A standard user's main program must connect for reading and writing, but no user may add an
// instance of the service's pipe (and so act as its server).
TEST_F(RouterServerTest, ThePipeGrantsUsersReadAndWriteButNoInstanceOfTheirOwn) {
  RawClient client(m_pipe);
  ASSERT_TRUE(client.IsOpen());
  EXPECT_EQ(zyntest::SecurityOf(client.Handle()),
            (std::vector<std::wstring>{L"owner " + std::wstring(OwnOwnerSid()), L"allow 0x001f01ff S-1-5-18",
                                       L"allow 0x001f01ff S-1-5-32-544", L"allow 0x0012019b S-1-5-11"}));
  EXPECT_EQ(0x0012019bu & FILE_CREATE_PIPE_INSTANCE, 0u);
  EXPECT_EQ(0x0012019bu & (FILE_GENERIC_READ | FILE_GENERIC_WRITE),
            static_cast<unsigned>((FILE_GENERIC_READ | FILE_GENERIC_WRITE) & ~FILE_CREATE_PIPE_INSTANCE));
  EXPECT_TRUE(zyntest::IsDaclProtected(client.Handle()));
}

// A second listener on the name serves nothing while the first does, and takes the pipe over
// once the first stops.
TEST_F(RouterServerTest, ASecondListenerWaitsForTheNameAndServesWhenTheFirstStops) {
  void* second = Communicator::StartListen2(m_pipe.c_str());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Communicator::StartListen2(""), nullptr);
  Communicator::StopListen2(m_listener);
  m_listener = second;
  bool served = false;
  for (int attempt = 0; attempt < 50 && !served; ++attempt) {
    RawClient client(m_pipe);
    served = client.IsOpen() && client.Register("Again") == "Again";
    if (!served) Sleep(100);
  }
  EXPECT_TRUE(served);
}

// The router with a check and limits of the test's own.
class RouterLimitsTest : public ::testing::Test {
 protected:
  void Start(RouterRegistrationCheck check, RouterLimits limits) {
    m_pipe = UniquePipe(::testing::UnitTest::GetInstance()->current_test_info()->name());
    m_server.reset(new CRouterServer(m_pipe.c_str(), std::move(check), limits));
    ASSERT_TRUE(m_server->Start());
  }
  static bool Anyone(DWORD, const std::string&) { return true; }

  std::string m_pipe;
  std::unique_ptr<CRouterServer> m_server;
};

// A name belongs to the live connection that registered it first; it is refused to every other
// until that one goes (the answer then names nothing), and the refused one keeps its own name.
TEST_F(RouterLimitsTest, ANameHeldByALiveConnectionIsRefusedToAnother) {
  Start(Anyone, RouterLimits());
  RawClient prober(m_pipe), impostor(m_pipe);
  std::string taken;
  {
    RawClient holder(m_pipe);
    ASSERT_EQ(holder.Register("Host"), "Host");
    ASSERT_EQ(impostor.Register("Other"), "Other");
    EXPECT_EQ(impostor.Register("Host"), "");
    AwaitRegistered(prober, holder, "Host");
    AwaitRegistered(prober, impostor, "Other");
  }
  for (int attempt = 0; attempt < 50 && taken.empty(); ++attempt) {
    taken = impostor.Register("Host");
    if (taken.empty()) Sleep(50);
  }
  EXPECT_EQ(taken, "Host");
}

TEST_F(RouterLimitsTest, TheCheckDecidesWhoMayRegisterWhichName) {
  Start([](DWORD processId, const std::string& name) { return processId == GetCurrentProcessId() && name != "Host"; },
        RouterLimits());
  RawClient client(m_pipe), prober(m_pipe);
  EXPECT_EQ(client.Register("Host"), "");
  EXPECT_EQ(client.Register("Proxy"), "Proxy");
  prober.Send(true, 7, 3, "Host");
  Message reply;
  ASSERT_TRUE(prober.Receive(reply));
  EXPECT_EQ(reply.header.name[0], 0);  // nobody holds it
}

// A connection that does not register in time is dropped; one that did stays.
TEST_F(RouterLimitsTest, ConnectionsThatNeverRegisterAreDropped) {
  Start(Anyone, RouterLimits{64, 300});
  RawClient silent(m_pipe), named(m_pipe);
  ASSERT_EQ(named.Register("Named"), "Named");
  for (int waited = 0; waited < 50 && silent.Alive(); ++waited) Sleep(100);
  EXPECT_FALSE(silent.Alive());
  EXPECT_TRUE(named.Alive());
}

// At the bound a new client pushes out the oldest that never registered; registered ones stay.
TEST_F(RouterLimitsTest, AtTheBoundTheOldestUnregisteredConnectionGoes) {
  Start(Anyone, RouterLimits{3, 60000});
  RawClient named(m_pipe);
  ASSERT_EQ(named.Register("Named"), "Named");
  RawClient oldest(m_pipe), younger(m_pipe);
  ASSERT_TRUE(oldest.IsOpen() && younger.IsOpen());
  RawClient newest(m_pipe);
  ASSERT_TRUE(newest.IsOpen());
  for (int waited = 0; waited < 50 && oldest.Alive(); ++waited) Sleep(100);
  EXPECT_FALSE(oldest.Alive());
  EXPECT_TRUE(younger.Alive());
  EXPECT_TRUE(named.Alive());
  EXPECT_EQ(newest.Register("Newest"), "Newest");
}

// Connections start with a small buffer; a message as long as the length field allows still
// arrives whole.
TEST_F(RouterLimitsTest, AMessageAsLongAsTheFieldAllowsIsDeliveredWhole) {
  Start(Anyone, RouterLimits());
  RawClient host(m_pipe), proxy(m_pipe);
  ASSERT_EQ(host.Register("Host"), "Host");
  ASSERT_EQ(proxy.Register("Proxy"), "Proxy");
  std::vector<uint8_t> body(kRouterMaxBody);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 7);
  proxy.Send(true, 5, 9, "Host", body.data(), static_cast<uint32_t>(body.size()));
  Message request;
  ASSERT_TRUE(host.Receive(request));
  EXPECT_EQ(request.body, body);
}

}  // namespace
