// The background task that starts the scan engine: it calls the adapter's Initialize once a
// second until the engine is up (or its cache is to be deleted at the next reboot) and keeps
// g_nScannerState telling how far it got.
#pragma once

#include <InvokeTask.h>

#include <functional>

class IBDScanner;

class CScannerInitThread : public CInvokeTask {
 public:
  static constexpr DWORD kRetryMs = 1000;

  // `engine` answers the adapter "BD", or null while none is registered.
  explicit CScannerInitThread(std::function<IBDScanner*()> engine);
 protected:
  void Run() override;

 private:
  // One attempt; true when nothing more is to be tried.
  bool TryInitialize();

  std::function<IBDScanner*()> m_engine;
};
