#pragma once
// The calling program's end of the scan channel: implements I_RPScanner by sending commands to
// "RPScanner_Host" as "RPScanner_Proxy", and hands the host's events to the caller's callback on
// the router client's worker thread, under the callback lock.
#include <afxmt.h>

#include "RPScanner.h"
#include "RouterClient.h"

class CRPScanner_Proxy : public I_RPScanner {
 public:
  CRPScanner_Proxy();
  ~CRPScanner_Proxy() override;
  CRPScanner_Proxy(const CRPScanner_Proxy&) = delete;
  CRPScanner_Proxy& operator=(const CRPScanner_Proxy&) = delete;

  void SetCallback(I_RPScannerCallback* callback) override;
  int AddScanPath(const wchar_t* path) override;
  int LoadScanList(const wchar_t* listFile) override;
  int LoadScanList2(const wchar_t* listFile) override;
  int AddScanItem(const wchar_t* text, const ScanItemBlock* block) override;
  int SetClientPid(DWORD processId) override;
  int StartScan(int scanType) override;
  DWORD IsScanning() override;
  int Pause() override;
  int Resume() override;
  int Stop() override;
  int StopAll() override;
  DWORD IsIdle() override;
  int SkipFile(const wchar_t* path) override;
  int LoadPluginsList(const PluginListBlock* block) override;
  int OnSettingsChanged() override;
  int OnUserWhiteListUpdated() override;
  int ReloadOptions() override;
  int GetServicePid() override;

 private:
  void Connect();
  int SendCommand(uint32_t command, const void* data, uint32_t length);
  int SendText(uint32_t command, const wchar_t* text, bool withNul);
  // Sends a command without payload and waits for its reply; the router status.
  uint32_t Ask(uint32_t command, DWORD* value);
  void ReportUnreachable();
  static int OnHostCommand(void* context, const RouterMessageHeader* header, const void* body,
                           uint32_t length, CIOVec* reply);
  int DispatchEvent(uint32_t command, const uint8_t* body, uint32_t length);

  CCriticalSection m_callbackLock;
  I_RPScannerCallback* m_callback;
  CRouterClient* m_router;
};
