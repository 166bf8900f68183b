// Router.dll against raw pipe clients: registration, delivery by name, replies under the
// requester's own sequence, undelivered requests, dropped connections and the sender lookup.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "Communicator.h"
#include "ObjectSecurity.h"
#include "PipeSecurity.h"
#include "RouterMessage.h"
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
  void Register(const char* name) {
    char field[kRouterNameSize];
    RouterSetName(field, name);
    Send(true, kRouterCommandRegister, 0, "", field, sizeof(field));
  }
  // The next message, or false when none comes within `timeout` ms.
  bool Receive(Message& message, DWORD timeout = 5000) {
    std::vector<uint8_t> buffer(70000);
    OVERLAPPED overlapped = {};
    overlapped.hEvent = m_event.Get();
    ResetEvent(m_event.Get());
    DWORD read = 0;
    if (!ReadFile(m_pipe.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), nullptr,
                  &overlapped) &&
        GetLastError() != ERROR_IO_PENDING)
      return false;
    if (WaitForSingleObject(m_event.Get(), timeout) != WAIT_OBJECT_0) {
      CancelIo(m_pipe.Get());
      GetOverlappedResult(m_pipe.Get(), &overlapped, &read, TRUE);
      return false;
    }
    if (!GetOverlappedResult(m_pipe.Get(), &overlapped, &read, FALSE) || read < kRouterHeaderSize)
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
  host.Register("Host");
  proxy.Register("Proxy");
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

TEST_F(RouterServerTest, SecondListenerOnTheSamePipeIsRefusedAndStopFreesTheName) {
  EXPECT_EQ(Communicator::StartListen2(m_pipe.c_str()), nullptr);
  Communicator::StopListen2(m_listener);
  m_listener = Communicator::StartListen2(m_pipe.c_str());
  EXPECT_NE(m_listener, nullptr);
  EXPECT_EQ(Communicator::StartListen2(""), nullptr);
}

}  // namespace
