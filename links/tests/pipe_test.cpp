// CPipeChannel between two ends in this process (which the ends accept as their peer): queueing,
// reconnection, the bound on message lengths, and shutting down; the rights and owner of a
// server end, a pipe name that another process holds, the bounded queue, and the checks by
// which the user's side knows the SYSTEM service's end when it may not open its process.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PipeChannel.h"
#include "ObjectSecurity.h"
#include "PipeSecurity.h"
#include "ZynHandle.h"

namespace {

const DWORD kMax = 6154;

CString OwnProgramName() {
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return CString(wcsrchr(path, L'\\') + 1);
}

// A channel name of this test alone.
CString ChannelName(const char* test) {
  CString name;
  name.Format(L"PipeTest_%lu_%S", GetCurrentProcessId(), test);
  return name;
}

std::unique_ptr<CPipeChannel> End(const CString& name, BOOL server,
                                  const CSuitePeers& peers = CSuitePeers{OwnProgramName()}) {
  return std::unique_ptr<CPipeChannel>(new CPipeChannel(name, server, peers, kMax));
}

// A reader end whose thread runs (its first Receive only starts it).
std::unique_ptr<CPipeChannel> StartedReader(const CString& name) {
  auto reader = End(name, FALSE);
  reader->Receive(nullptr, 0);
  return reader;
}

// Receives one message, polling up to 20 s.
std::string ReceiveOne(CPipeChannel& reader, DWORD size = kMax) {
  std::vector<char> buffer(size);
  for (int i = 0; i < 1000; ++i) {
    const DWORD count = reader.Receive(buffer.data(), size);
    if (count != 0)
      return std::string(buffer.data(), count);
    Sleep(20);
  }
  return "<nothing>";
}

bool Send(CPipeChannel& writer, const std::string& text) {
  return writer.Send(text.data(), static_cast<DWORD>(text.size())) == text.size();
}

TEST(PipeChannelTest, MessagesSentBeforeAnyReaderArriveInOrder) {
  const CString name = ChannelName("order");
  auto writer = End(name, TRUE);
  ASSERT_TRUE(Send(*writer, "first"));
  ASSERT_TRUE(Send(*writer, "second"));
  auto reader = End(name, FALSE);
  char buffer[16];
  EXPECT_EQ(reader->Receive(buffer, sizeof buffer), 0u) << "the first call only starts the end";
  EXPECT_EQ(ReceiveOne(*reader), "first");
  EXPECT_EQ(ReceiveOne(*reader), "second");
}

TEST(PipeChannelTest, ShortBufferTakesItsSizeAndLosesTheRest) {
  const CString name = ChannelName("cut");
  auto writer = End(name, TRUE);
  auto reader = StartedReader(name);
  ASSERT_TRUE(Send(*writer, "0123456789"));
  ASSERT_TRUE(Send(*writer, "next"));
  EXPECT_EQ(ReceiveOne(*reader, 4), "0123");
  EXPECT_EQ(ReceiveOne(*reader), "next");
}

TEST(PipeChannelTest, MessageWhoseReaderWentAwayGoesFirstToTheNextReader) {
  const CString name = ChannelName("reconnect");
  auto writer = End(name, TRUE);
  auto reader = StartedReader(name);
  ASSERT_TRUE(Send(*writer, "one"));
  ASSERT_EQ(ReceiveOne(*reader), "one");
  reader.reset();
  ASSERT_TRUE(Send(*writer, "two"));
  ASSERT_TRUE(Send(*writer, "three"));
  auto next = StartedReader(name);
  EXPECT_EQ(ReceiveOne(*next), "two");
  EXPECT_EQ(ReceiveOne(*next), "three");
}

TEST(PipeChannelTest, MessageWhoseBodyWasNotTakenIsSentAgainWhole) {
  const CString name = ChannelName("body");
  auto writer = End(name, TRUE);
  const std::string big(5000, 'b');  // more than the pipe's buffer: its write waits for a reader
  ASSERT_TRUE(Send(*writer, big));
  // A reader that takes the length and goes.
  const CString path = CString(L"\\\\.\\pipe\\Zyn") + name;
  HANDLE raw = INVALID_HANDLE_VALUE;
  for (int i = 0; i < 1000 && raw == INVALID_HANDLE_VALUE; ++i) {
    raw = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (raw == INVALID_HANDLE_VALUE)
      Sleep(20);
  }
  ASSERT_NE(raw, INVALID_HANDLE_VALUE);
  DWORD length = 0, read = 0;
  ASSERT_TRUE(ReadFile(raw, &length, sizeof length, &read, nullptr));
  EXPECT_EQ(length, big.size());
  CloseHandle(raw);
  auto reader = StartedReader(name);
  EXPECT_EQ(ReceiveOne(*reader), big);
}

// A descriptor made from SDDL, for pipes that a test creates with a chosen owner.
class Descriptor {
 public:
  explicit Descriptor(const wchar_t* sddl) {
    if (sddl != nullptr)
      ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &m_descriptor, nullptr);
    m_attributes.lpSecurityDescriptor = m_descriptor;
  }
  ~Descriptor() { LocalFree(m_descriptor); }
  SECURITY_ATTRIBUTES* Attributes() { return m_descriptor != nullptr ? &m_attributes : nullptr; }

 private:
  PSECURITY_DESCRIPTOR m_descriptor = nullptr;
  SECURITY_ATTRIBUTES m_attributes = {sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

// A plain pipe server that writes the given length fields and bodies, to the first client and
// then to the next one; `sddl` gives its security (the creator's default when null).
class RawServer {
 public:
  explicit RawServer(const CString& name, const wchar_t* sddl = nullptr)
      : m_path(CString(L"\\\\.\\pipe\\Zyn") + name), m_descriptor(sddl) {}
  bool Serve(const std::vector<std::pair<DWORD, std::string>>& frames) {
    HANDLE pipe = CreateNamedPipeW(m_path, PIPE_ACCESS_DUPLEX,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 255,
                                   2048, 2048, 5000, m_descriptor.Attributes());
    if (pipe == INVALID_HANDLE_VALUE)
      return false;
    ConnectNamedPipe(pipe, nullptr);
    bool written = true;
    for (const auto& frame : frames) {
      DWORD count = 0;
      written = written && WriteFile(pipe, &frame.first, 4, &count, nullptr) && count == 4 &&
                (frame.second.empty() || WriteFile(pipe, frame.second.data(),
                                                   static_cast<DWORD>(frame.second.size()),
                                                   &count, nullptr));
    }
    FlushFileBuffers(pipe);
    DisconnectNamedPipe(pipe);
    CloseHandle(pipe);
    return written;
  }

 private:
  CString m_path;
  Descriptor m_descriptor;
};

TEST(PipeChannelTest, OverlongOrZeroLengthEndsTheConnectionAndTheReaderComesBack) {
  const CString name = ChannelName("bounds");
  auto reader = StartedReader(name);
  RawServer server(name);
  // A length beyond the largest message: nothing is allocated or queued for it.
  server.Serve({{kMax + 1, std::string()}});
  server.Serve({{0, std::string()}, {3, "bad"}});
  server.Serve({{kMax, std::string(kMax, 'm')}});
  EXPECT_EQ(ReceiveOne(*reader), std::string(kMax, 'm'));
  char buffer[16];
  EXPECT_EQ(reader->Receive(buffer, sizeof buffer), 0u);
}

// Both ends here are this program: an end that wants another program refuses the other.
TEST(PipeChannelTest, EndsRefuseAPeerThatIsNotTheirProgram) {
  struct Case {
    const char* name;
    const wchar_t* writerPeer;
    const wchar_t* readerPeer;
  };
  const CString own = OwnProgramName();
  const Case cases[] = {{"writerRefuses", L"Zynrp.exe", own}, {"readerRefuses", own, L"Zynvg.exe"}};
  for (const Case& c : cases) {
    const CString name = ChannelName(c.name);
    auto writer = End(name, TRUE, CSuitePeers{c.writerPeer});
    auto reader = End(name, FALSE, CSuitePeers{c.readerPeer});
    reader->Receive(nullptr, 0);  // starts it
    ASSERT_TRUE(Send(*writer, "secret"));
    Sleep(1500);
    char buffer[16];
    EXPECT_EQ(reader->Receive(buffer, sizeof buffer), 0u) << c.name;
  }
}

TEST(PipeChannelTest, NothingToSendIsRefusedAndClosedEndsTakeNothing) {
  auto writer = End(ChannelName("closed"), TRUE);
  EXPECT_EQ(writer->Send(nullptr, 4), 0u);
  EXPECT_EQ(writer->Send("x", 0), 0u);
  EXPECT_EQ(writer->Send("x", 1), 1u);  // its thread now waits for a reader
  writer->Close();                      // and is stopped without one ever coming
  EXPECT_EQ(writer->Send("x", 1), 0u);
  char buffer[4];
  auto reader = End(ChannelName("closed"), FALSE);
  reader->Close();
  EXPECT_EQ(reader->Receive(buffer, sizeof buffer), 0u);
}

// The lines the ends under test log.
std::mutex g_logLock;
std::vector<std::wstring> g_logged;
void Record(const wchar_t* line) {
  std::lock_guard<std::mutex> lock(g_logLock);
  g_logged.push_back(line);
}
bool Logged(const std::wstring& part) {
  std::lock_guard<std::mutex> lock(g_logLock);
  for (const std::wstring& line : g_logged)
    if (line.find(part) != std::wstring::npos) return true;
  return false;
}


ZynKernelHandle OpenClient(const CString& name) {
  const CString path = CString(L"\\\\.\\pipe\\Zyn") + name;
  for (int i = 0; i < 1000; ++i) {
    ZynKernelHandle pipe(CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (pipe) return pipe;
    Sleep(20);
  }
  return ZynKernelHandle();
}

TEST(PipeChannelTest, AServerEndHasItsOwnerAndTheLinksRights) {
  const CString name = ChannelName("rights");
  auto writer = End(name, TRUE);
  ASSERT_TRUE(Send(*writer, "x"));
  const ZynKernelHandle client = OpenClient(name);
  ASSERT_TRUE(client);
  EXPECT_EQ(zyntest::SecurityOf(client.Get()),
            (std::vector<std::wstring>{L"owner " + std::wstring(OwnOwnerSid()), L"deny 0x10000000 S-1-5-2",
                                       L"allow 0xc0000000 S-1-5-11"}));
}

// A writer whose pipe name another process created first finds the other owner on its instance,
// closes it unused and logs it, and tries again until the name is free.
TEST(PipeChannelTest, APipeNameHeldByAnotherOwnerIsNotUsedAndTriedAgain) {
  const CString name = ChannelName("squatted");
  Descriptor everyone(L"O:WDD:(A;;GA;;;WD)");
  ZynKernelHandle squatter(CreateNamedPipeW(CString(L"\\\\.\\pipe\\Zyn") + name, PIPE_ACCESS_DUPLEX,
                                            PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 255, 2048,
                                            2048, 5000, everyone.Attributes()));
  ASSERT_TRUE(squatter);
  auto writer = std::unique_ptr<CPipeChannel>(new CPipeChannel(name, TRUE, CSuitePeers{OwnProgramName()}, kMax,
                                                               Record));
  ASSERT_TRUE(Send(*writer, "after the squatter"));
  for (int i = 0; i < 500 && !Logged(std::wstring(name) + L" is held by another owner"); ++i) Sleep(20);
  EXPECT_TRUE(Logged(std::wstring(name) + L" is held by another owner"));
  squatter.Reset();  // the name is free again: the writer's next try creates the pipe as its own
  auto reader = StartedReader(name);
  EXPECT_EQ(ReceiveOne(*reader), "after the squatter");
}

// Nobody reads: the writer keeps the newest kMaxQueued messages and logs how many it dropped.
TEST(PipeChannelTest, TheWriterQueueIsBoundedAndDropsTheOldest) {
  const CString name = ChannelName("bounded");
  auto writer = std::unique_ptr<CPipeChannel>(new CPipeChannel(name, TRUE, CSuitePeers{OwnProgramName()}, kMax,
                                                               Record));
  const size_t extra = 6;
  for (size_t i = 0; i < CPipeChannel::kMaxQueued + extra; ++i) ASSERT_TRUE(Send(*writer, std::to_string(i)));
  auto reader = StartedReader(name);
  EXPECT_EQ(ReceiveOne(*reader), std::to_string(extra));
  std::string last;
  for (size_t i = 1; i < CPipeChannel::kMaxQueued; ++i) last = ReceiveOne(*reader);
  EXPECT_EQ(last, std::to_string(CPipeChannel::kMaxQueued + extra - 1));
  EXPECT_TRUE(Logged(std::wstring(name) + L": 6 messages dropped"));
}

// The user's side when it may not open the SYSTEM service's process (the normal case for a
// standard user on NT 6): a reader end takes the service's pipe by its privileged owner, a
// writer end takes the service as its reader by the process id the service manager gives.
class UnopenableProcesses : public IPeerSystem {
 public:
  CString ProcessImage(DWORD) override { return CString(); }
  DWORD ServiceProcessId(LPCWSTR name) override { return std::wstring(name) == L"Zynrp" ? servicePid : 0; }
  DWORD servicePid = 0;
};

TEST(PipeChannelTest, TheServicesPipeIsKnownByItsOwnerWhereItsProcessCannotBeOpened) {
  const struct {
    const char* name;
    const wchar_t* sddl;
    bool accepted;
  } owners[] = {{"system", L"O:SYD:(A;;GA;;;WD)", true},
                {"administrators", L"O:BAD:(A;;GA;;;WD)", true},
                {"everyone", L"O:WDD:(A;;GA;;;WD)", false},
                {"creator", nullptr, false}};
  for (const auto& owner : owners) {
    UnopenableProcesses system;
    const CString name = ChannelName(owner.name);
    auto reader = std::unique_ptr<CPipeChannel>(new CPipeChannel(name, FALSE, CSuitePeers::Service(system), kMax));
    reader->Receive(nullptr, 0);
    RawServer(name, owner.sddl).Serve({{5, "hello"}});
    char buffer[16];
    DWORD count = 0;
    for (int i = 0; i < 50 && count == 0; ++i, Sleep(20)) count = reader->Receive(buffer, sizeof buffer);
    EXPECT_EQ(count, owner.accepted ? 5u : 0u) << owner.name;
  }
}

TEST(PipeChannelTest, TheServiceAsReaderIsKnownByItsServiceProcessIdWhereItCannotBeOpened) {
  for (const bool isService : {true, false}) {
    UnopenableProcesses system;
    system.servicePid = isService ? GetCurrentProcessId() : GetCurrentProcessId() + 4;
    const CString name = ChannelName(isService ? "service" : "impostor");
    auto writer = std::unique_ptr<CPipeChannel>(new CPipeChannel(name, TRUE, CSuitePeers::Service(system), kMax));
    ASSERT_TRUE(Send(*writer, "hello"));
    const ZynKernelHandle client = OpenClient(name);
    ASSERT_TRUE(client);
    DWORD length = 0, read = 0;
    const bool delivered = ReadFile(client.Get(), &length, sizeof length, &read, nullptr) && length == 5;
    EXPECT_EQ(delivered, isService);
  }
}

}  // namespace
