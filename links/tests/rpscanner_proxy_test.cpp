// CRPScanner_Proxy against a scripted "RPScanner_Host" endpoint on the real router: every
// I_RPScanner operation sends its command with the exact payload, and the host's events 16 to 20
// reach the callback (bodies too short for their record are dropped).
#include <gtest/gtest.h>
#include <windows.h>

#include <afxmt.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BoundedText.h"
#include "Communicator.h"
#include "RPScannerProxy.h"

namespace {

// Exercises one CRPScanner_Proxy over a real pipe router in both directions. Commands go from the
// proxy to ScriptedHost, whose handler logs the number with the raw body and appends a scripted
// reply if there is one; events go back through SendEvent to the proxy, which calls
// RecordingCallback. Both recorders guard their lists with a lock and hand out copies for
// comparison. The fixture starts the listener before the endpoints and probes both names before a
// test sends anything. The last test runs without a router and checks what failed sends report.
typedef std::pair<uint32_t, std::string> Command;

// The length is passed, not searched for, so embedded zeros survive and whole structures can be
// compared with ==.
std::string Bytes(const void* data, size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

// With the terminator, L"C:\\abc" gives (6 + 1) * 2 = 14 bytes; without it, 12.
std::string Utf16(const wchar_t* text, bool withNul) {
  return Bytes(text, (std::wcslen(text) + (withNul ? 1 : 0)) * sizeof(wchar_t));
}

// The host's end: records each command and answers 7, 9 and 19 with scripted replies.
class ScriptedHost {
 public:
  ScriptedHost() {
    RouterCreate(&m_client, kScannerPipe, kScannerHostName);
    // One handler covers the whole range, including 15, which no operation here is expected to
    // send. A stray command within the range would therefore be recorded and break the comparison
    // of the list.
    for (uint32_t command = 1; command <= 19; ++command)
      RouterRegisterHandler(m_client, command, OnCommand, this);
  }
  // The destructor body runs before the members are destroyed, so the client goes while the lock
  // and the lists its handler uses still exist.
  ~ScriptedHost() { RouterDestroy(m_client); }

  CRouterClient* Client() const { return m_client; }
  // Call this before the proxy sends the command, because the handler looks the reply up on
  // arrival. A second call for the same command replaces the earlier reply.
  void Answer(uint32_t command, const std::string& reply) { m_replies[command] = reply; }
  std::vector<Command> Commands() {
    CSingleLock lock(&m_lock, TRUE);
    return m_commands;
  }
  // Sends an event to the proxy and waits for its (empty) reply.
  uint32_t SendEvent(uint32_t command, const void* body, size_t length, CIOVec* reply) {
    return RouterSendAndWait(m_client, kScannerProxyName, command, body,
                             static_cast<uint32_t>(length), reply, nullptr);
  }

 private:
  // A static member has no object of its own; it comes back through the context pointer given at
  // registration.
  static int OnCommand(void* context, const RouterMessageHeader* header, const void* body,
                       uint32_t length, CIOVec* reply) {
    ScriptedHost* self = static_cast<ScriptedHost*>(context);
    const uint32_t command = RouterCommandOf(header->word);
    {
      CSingleLock lock(&self->m_lock, TRUE);
      self->m_commands.emplace_back(command, Bytes(body, length));
    }
    // An unscripted command leaves the reply as it came and still returns 0, which is what
    // operations such as Pause need to succeed.
    auto answer = self->m_replies.find(command);
    if (answer != self->m_replies.end())
      reply->Append(answer->second.data(), static_cast<uint32_t>(answer->second.size()));
    return 0;
  }

  CRouterClient* m_client = nullptr;
  CCriticalSection m_lock;
  std::vector<Command> m_commands;
  std::map<uint32_t, std::string> m_replies;
};

// Records the callback calls as (operation, record bytes).
class RecordingCallback : public I_RPScannerCallback {
 public:
  int OnScanState(const ScanStateChange* change) override {
    return Record("state", change, sizeof(*change));
  }
  // The recorded name tells whether an extra block came along. The block itself is kept only in
  // m_lastExtra, which a later call without one leaves unchanged.
  int OnScanProgress(const ScanProgressRecord* record, const CloudQueryBlock* extra) override {
    Record(extra ? "progress+extra" : "progress", record, sizeof(*record));
    if (extra) m_lastExtra = *extra;
    return 0;
  }
  int OnFileResult(const ScanProgressRecord* record) override {
    return Record("file", record, sizeof(*record));
  }
  int OnItemsProcessed(const NetQueryBatchResult* result) override {
    return Record("items", result, sizeof(*result));
  }
  int OnScanError(const ScanErrorCode* code) override {
    return Record("error", code, sizeof(*code));
  }

  typedef std::pair<std::string, std::string> Call;
  std::vector<Call> Calls() {
    CSingleLock lock(&m_lock, TRUE);
    return m_calls;
  }
  CloudQueryBlock m_lastExtra = {};

 private:
  // Copying the bytes at once lets a test compare them after the call, however long the pointer
  // stays valid.
  int Record(const char* what, const void* data, size_t size) {
    CSingleLock lock(&m_lock, TRUE);
    m_calls.emplace_back(what, Bytes(data, size));
    return 0;
  }
  CCriticalSection m_lock;
  std::vector<Call> m_calls;
};

// True once a probe to `endpoint` reaches it: it answers "handler not found" to command 99.
bool AwaitEndpoint(CRouterClient* probe, const char* endpoint) {
  // The pauses alone add up to 400 * 25 ms = 10 seconds before the wait is given up.
  for (int attempt = 0; attempt < 400; ++attempt) {
    CIOVec reply;
    // 99 lies outside the 1 to 19 that ScriptedHost registers, so a probe leaves no entry in its
    // command list.
    if (RouterSendAndWait(probe, endpoint, 99, nullptr, 0, &reply, nullptr) == kRouterNoHandler)
      return true;
    Sleep(25);
  }
  return false;
}

class ProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host, the proxy and the probe all talk through this pipe, so its listener is started
    // first and stopped last.
    m_listener = Communicator::StartListen2(kScannerPipe);
    ASSERT_NE(m_listener, nullptr);
    m_host.reset(new ScriptedHost);
    m_proxy.reset(new CRPScanner_Proxy);
    ASSERT_EQ(RouterCreate(&m_probe, kScannerPipe, "Probe"), kRouterOk);
    // The endpoints may not be reachable yet when their constructors return; without these waits a
    // first command or event could find no receiver.
    ASSERT_TRUE(AwaitEndpoint(m_probe, kScannerHostName));
    ASSERT_TRUE(AwaitEndpoint(m_probe, kScannerProxyName));
  }
  void TearDown() override {
    RouterDestroy(m_probe);
    m_proxy.reset();
    m_host.reset();
    Communicator::StopListen2(m_listener);
  }

  void* m_listener = nullptr;
  std::unique_ptr<ScriptedHost> m_host;
  std::unique_ptr<CRPScanner_Proxy> m_proxy;
  CRouterClient* m_probe = nullptr;
};

TEST_F(ProxyTest, EveryOperationSendsItsCommandWithItsPayload) {
  const uint32_t one = 1, servicePid = 4242;
  m_host->Answer(kCmdIsScanning, Bytes(&one, 4));
  m_host->Answer(kCmdIsIdle, std::string(2, '\1'));  // not 4 bytes: read as 0
  m_host->Answer(kCmdGetServicePid, Bytes(&servicePid, 4));

  ScanItemBlock item = {};
  // The length does not shorten what is sent: the block travels at its full 1028 bytes, followed
  // by the name.
  item.length = 3;
  std::memcpy(item.data, "xyz", 3);
  PluginListBlock plugin = {0, 1, L"wdb1.wl"};

  EXPECT_EQ(m_proxy->AddScanPath(L"C:\\abc"), 0);
  EXPECT_EQ(m_proxy->LoadScanList(L"D:\\ToKill.dat"), 0);
  EXPECT_EQ(m_proxy->LoadScanList2(L"D:\\ToKill.dat"), 0);
  EXPECT_EQ(m_proxy->AddScanItem(L"t", &item), 0);
  EXPECT_EQ(m_proxy->AddScanItem(L"t", nullptr), -1);  // no block: nothing sent
  EXPECT_EQ(m_proxy->SetClientPid(5), 0);              // nothing sent
  EXPECT_EQ(m_proxy->StartScan(4), 0);
  EXPECT_EQ(m_proxy->IsScanning(), 1u);
  EXPECT_EQ(m_proxy->Pause(), 0);
  EXPECT_EQ(m_proxy->Resume(), 0);
  EXPECT_EQ(m_proxy->Stop(), 0);
  EXPECT_EQ(m_proxy->StopAll(), 0);
  EXPECT_EQ(m_proxy->IsIdle(), 0u);
  EXPECT_EQ(m_proxy->SkipFile(L"C:\\a"), 0);
  EXPECT_EQ(m_proxy->LoadPluginsList(&plugin), 0);
  EXPECT_EQ(m_proxy->OnSettingsChanged(), 0);
  EXPECT_EQ(m_proxy->OnUserWhiteListUpdated(), 0);
  EXPECT_EQ(m_proxy->ReloadOptions(), 0);
  EXPECT_EQ(m_proxy->GetServicePid(), 4242);

  // Command 11 carries the id of the calling process, not the 5 given to SetClientPid, and
  // StartScan sends it ahead of command 3.
  const uint32_t ownPid = GetCurrentProcessId();
  const int32_t scanType = 4;
  // Vector equality makes the order and the number of commands part of the check, so the entries
  // follow the calls above.
  const std::vector<Command> expected = {
      {1, Utf16(L"C:\\abc", true)},
      {12, Utf16(L"D:\\ToKill.dat", true)},
      {14, Utf16(L"D:\\ToKill.dat", true)},
      {2, Bytes(&item, sizeof(item)) + Utf16(L"t", true)},
      {11, Bytes(&ownPid, 4)},
      {3, Bytes(&scanType, 4)},
      {7, ""},
      {4, ""},
      {5, ""},
      {6, ""},
      {8, ""},
      {9, ""},
      {13, Utf16(L"C:\\a", false)},  // four characters, 8 bytes, no NUL
      {10, Bytes(&plugin, sizeof(plugin))},
      {16, ""},
      {17, ""},
      {18, ""},
      {19, ""},
  };
  EXPECT_EQ(m_host->Commands(), expected);
  // These sizes are pinned as plain numbers because a change of ScanItemBlock would alter both
  // sides of the comparison above alike.
  EXPECT_EQ(expected[12].second.size(), 8u);
  EXPECT_EQ(expected[3].second.size(), 1028u + 4u);
}

// The record starts zeroed, so the bytes behind the path's text are defined when whole records are
// compared.
ScanProgressRecord MakeRecord(const wchar_t* path, int32_t state) {
  ScanProgressRecord record = {};
  record.size = sizeof(record);
  record.objects = 12;
  record.state = state;
  CopyBoundedText(record.path, path);
  return record;
}

TEST_F(ProxyTest, HostEventsReachTheCallbackAndShortBodiesAreDropped) {
  RecordingCallback callback;
  m_proxy->SetCallback(&callback);
  CIOVec reply;

  ScanProgressMessage progress = {};
  progress.record = MakeRecord(L"C:\\a.exe", 3);
  EXPECT_EQ(m_host->SendEvent(kEvtScanProgress, &progress, kScanProgressBodyShort, &reply),
            kRouterOk);
  EXPECT_EQ(reply.Size(), 0u);  // the empty reply the host waits for
  progress.hasExtra = 1;
  progress.extra.length = 592;
  progress.extra.data[0] = 0x5A;
  EXPECT_EQ(m_host->SendEvent(kEvtScanProgress, &progress, sizeof(progress), &reply), kRouterOk);
  // The flag is still 1 here, but the body ends before the extra block. This event and the
  // 100-byte one are dropped, although the router reports success for both.
  EXPECT_EQ(m_host->SendEvent(kEvtScanProgress, &progress, kScanProgressBodyShort, &reply),
            kRouterOk);
  EXPECT_EQ(m_host->SendEvent(kEvtScanProgress, &progress, 100, &reply), kRouterOk);

  const ScanStateChange change = {4, 3};
  m_host->SendEvent(kEvtScanState, &change, sizeof(change), &reply);
  // One byte less than the record is already too short.
  m_host->SendEvent(kEvtScanState, &change, sizeof(change) - 1, &reply);

  NetQueryBatchResult batch = {0, 2, 1, {1, 0}};
  m_host->SendEvent(kEvtItemsProcessed, &batch, sizeof(batch), &reply);

  // A path that fills its field without a NUL arrives cut to 259 characters.
  ScanProgressRecord result = MakeRecord(L"", 5);
  std::wmemset(result.path, L'A', 260);
  m_host->SendEvent(kEvtFileResult, &result, sizeof(result), &reply);

  const ScanErrorCode error = 8;
  m_host->SendEvent(kEvtScanError, &error, sizeof(error), &reply);
  m_host->SendEvent(kEvtScanError, &error, 2, &reply);

  const auto calls = callback.Calls();
  // Ten events were sent and six arrive. Missing are the short progress body with the flag set,
  // the 100-byte one, the state record lacking a byte and the 2-byte error.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].first, "progress");
  // Only hasExtra and the extra block were changed after the first send, so the record still
  // serves as the expected value.
  EXPECT_EQ(calls[0].second, Bytes(&progress.record, sizeof(progress.record)));
  EXPECT_EQ(calls[1].first, "progress+extra");
  EXPECT_EQ(callback.m_lastExtra.length, 592u);
  EXPECT_EQ(callback.m_lastExtra.data[0], 0x5A);
  EXPECT_EQ(calls[2], std::make_pair(std::string("state"), Bytes(&change, sizeof(change))));
  EXPECT_EQ(calls[3], std::make_pair(std::string("items"), Bytes(&batch, sizeof(batch))));
  EXPECT_EQ(calls[4].first, "file");
  ScanProgressRecord delivered;
  std::memcpy(&delivered, calls[4].second.data(), sizeof(delivered));
  // Building the string from a pointer stops at the first NUL, so 259 letters show that the last
  // of the 260 places now holds the terminator.
  EXPECT_EQ(std::wstring(delivered.path), std::wstring(259, L'A'));
  EXPECT_EQ(delivered.state, 5);
  EXPECT_EQ(calls[5], std::make_pair(std::string("error"), Bytes(&error, sizeof(error))));

  // Without a callback the event is dropped and the host still gets its reply.
  m_proxy->SetCallback(nullptr);
  EXPECT_EQ(m_host->SendEvent(kEvtScanState, &change, sizeof(change), &reply), kRouterOk);
  EXPECT_EQ(callback.Calls().size(), 6u);
}

TEST(ProxyUnreachableTest, EachFailedSendReportsCodeSixteen) {
  RecordingCallback callback;
  CRPScanner_Proxy proxy;  // no router serves the pipe
  proxy.SetCallback(&callback);
  EXPECT_EQ(static_cast<uint32_t>(proxy.StartScan(1)), kRouterNotConnected);
  const ScanErrorCode unreachable = kScanErrorUnreachable;
  const auto expected =
      std::make_pair(std::string("error"), Bytes(&unreachable, sizeof(unreachable)));
  // The list is copied before the two queries below, so the count covers the sends of StartScan
  // alone.
  const auto calls = callback.Calls();
  ASSERT_EQ(calls.size(), 2u);  // one per command: 11 and 3
  EXPECT_EQ(calls[0], expected);
  EXPECT_EQ(calls[1], expected);
  // A failed IsScanning looks the same as "not scanning", while GetServicePid returns the router's
  // error code in place of a process id.
  EXPECT_EQ(proxy.IsScanning(), 0u);
  EXPECT_EQ(static_cast<uint32_t>(proxy.GetServicePid()), kRouterNotConnected);
  proxy.SetCallback(nullptr);
}

}  // namespace
