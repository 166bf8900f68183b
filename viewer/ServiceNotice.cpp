#include "ServiceNotice.h"

#include <RPScanner.h>
#include <RouterClient.h>
#include <afxmt.h>

const char kViewerEndpointName[] = "ZynRidad";

namespace {

// The service answers once it has read the list again.
constexpr uint32_t kNoticeAnswerWait = 100;
// A client that is not connected (just made, or the service restarted) gets this long to
// connect again (it tries every 50 ms).
constexpr DWORD kConnectWait = 500;
constexpr DWORD kConnectPoll = 10;

void IgnoreAnswer(void*, const RouterMessageHeader*, const void*, uint32_t) {}

void WaitUntilConnected(const CRouterClient& client) {
  for (DWORD waited = 0; !client.IsConnected() && waited < kConnectWait; waited += kConnectPoll)
    Sleep(kConnectPoll);
}

}  // namespace

void NotifyServiceTrustListChanged() {
  static CCriticalSection lock;
  static CRouterClient* client = nullptr;  // never destroyed: it serves the whole run
  CSingleLock guard(&lock, TRUE);
  if (!client)
    RouterCreate(&client, kScannerPipe, kViewerEndpointName);
  if (!client) {
    OutputDebugStringA("RegisterComponent fail");
    return;
  }
  WaitUntilConnected(*client);
  RouterSend(client, kScannerHostName, kCmdUserWhiteListUpdated, nullptr, 0, kNoticeAnswerWait,
             IgnoreAnswer, nullptr, nullptr);
}
