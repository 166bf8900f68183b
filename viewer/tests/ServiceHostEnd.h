// The service's end of the trusted-list notice in the test process: the router serving the
// scan channel's pipe, and "RPScanner_Host" counting the commands 17 it gets and who sent them.
#pragma once

#include <Communicator.h>
#include <RPScanner.h>
#include <RouterClient.h>
#include <afxmt.h>

#include <vector>

namespace viewertest {

class ServiceHostEnd {
 public:
  explicit ServiceHostEnd(DWORD answerDelayMs = 0)
      : m_listener(Communicator::StartListen2(kScannerPipe)), m_delay(answerDelayMs) {
    RouterCreate(&m_client, kScannerPipe, kScannerHostName);
    RouterRegisterHandler(m_client, kCmdUserWhiteListUpdated, OnNotice, this);
    RouterRegisterHandler(m_client, kCmdUnused, OnUnused, this);
    // One round trip to itself: the router knows the name from then on.
    for (int attempt = 0; attempt < 100; ++attempt) {
      CIOVec reply;
      if (RouterSendAndWait(m_client, kScannerHostName, kCmdUnused, nullptr, 0, &reply, nullptr) ==
          kRouterOk) {
        m_ready = true;
        break;
      }
      Sleep(50);
    }
  }
  ~ServiceHostEnd() {
    RouterDestroy(m_client);
    Communicator::StopListen2(m_listener);
  }
  ServiceHostEnd(const ServiceHostEnd&) = delete;
  ServiceHostEnd& operator=(const ServiceHostEnd&) = delete;

  bool IsReady() const { return m_ready && m_listener != nullptr; }
  // The process of each notice's sender, in arrival order; a notice counts once it is answered.
  std::vector<DWORD> Senders() {
    CSingleLock lock(&m_lock, TRUE);
    return m_senders;
  }

 private:
  static int OnNotice(void* context, const RouterMessageHeader* header, const void*, uint32_t,
                      CIOVec*) {
    auto* self = static_cast<ServiceHostEnd*>(context);
    DWORD sender = 0;
    Communicator::GetSenderProcessId(self->m_listener, header->sequence, &sender);
    Sleep(self->m_delay);
    CSingleLock lock(&self->m_lock, TRUE);
    self->m_senders.push_back(sender);
    return 0;
  }
  static int OnUnused(void*, const RouterMessageHeader*, const void*, uint32_t, CIOVec*) { return 0; }

  void* m_listener;
  const DWORD m_delay;
  CRouterClient* m_client = nullptr;
  bool m_ready = false;
  CCriticalSection m_lock;
  std::vector<DWORD> m_senders;
};

}  // namespace viewertest
