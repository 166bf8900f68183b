// CPipeChannel between two ends in this process (which the ends accept as their peer): queueing,
// reconnection, the bound on message lengths, and shutting down.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PipeChannel.h"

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

// A plain pipe server that writes the given length fields and bodies, to the first client and
// then to the next one.
class RawServer {
 public:
  explicit RawServer(const CString& name) : m_path(CString(L"\\\\.\\pipe\\Zyn") + name) {}
  bool Serve(const std::vector<std::pair<DWORD, std::string>>& frames) {
    HANDLE pipe = CreateNamedPipeW(m_path, PIPE_ACCESS_DUPLEX,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 255,
                                   2048, 2048, 5000, nullptr);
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

}  // namespace
