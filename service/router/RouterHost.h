// The service end of the scan channel: serves the router pipe inside the service, joins it as
// "RPScanner_Host", turns the commands of the main program and the quarantine viewer into calls
// on the scanner, and sends the scanner's events back to "RPScanner_Proxy".
#pragma once

#include <PeerProcess.h>
#include <RPScanner.h>
#include <RouterClient.h>
#include <afx.h>

#include <functional>
#include <string>

// What the host needs of its surroundings; tests give their own pipe and clock. Commands are
// taken only from the program folder's Zynvg.exe and ZynRidad.exe, and the only list file taken
// is the program folder's ToKill.dat.
struct RouterHostConfig {
  std::string pipeName = kScannerPipe;
  std::function<DWORD()> tickCount = [] { return ::GetTickCount(); };
};

class CRPScannerHost : public I_RPScannerCallback {
 public:
  // The scanner is borrowed; the host registers itself as its callback and starts listening.
  explicit CRPScannerHost(I_RPScanner* scanner,
                          const RouterHostConfig& config = RouterHostConfig());
  ~CRPScannerHost() override;
  CRPScannerHost(const CRPScannerHost&) = delete;
  CRPScannerHost& operator=(const CRPScannerHost&) = delete;

  int OnScanState(const ScanStateChange* change) override { return SendScanState(change); }
  int OnScanProgress(const ScanProgressRecord* record, const CloudQueryBlock* extra) override {
    return SendScanProgress(record, extra);
  }
  int OnFileResult(const ScanProgressRecord* record) override { return SendFileResult(record); }
  int OnItemsProcessed(const NetQueryBatchResult* result) override {
    return SendItemsProcessed(result);
  }
  int OnScanError(const ScanErrorCode* code) override { return SendScanError(code); }

  int SendScanState(const ScanStateChange* change);
  int SendScanProgress(const ScanProgressRecord* record, const CloudQueryBlock* extra);
  int SendFileResult(const ScanProgressRecord* record);
  int SendItemsProcessed(const NetQueryBatchResult* result);
  int SendScanError(const ScanErrorCode* code);

  // The router handler of commands 1 to 19: 0, or -1 without a scanner.
  static int OnCommand(void* context, const RouterMessageHeader* header, const void* body,
                       uint32_t length, CIOVec* reply);
  // Called by the router client with the reply of a sent event (an all-zero head: none came).
  static void OnReply(void* context, const RouterMessageHeader* header, const void* body,
                      uint32_t length);

 private:
  void Listen();
  int Send(uint32_t command, const void* data, uint32_t length, const char* peer);
  // Results (18, 19) are dropped while stopping all; the answer is then the stop-all flag.
  int SendUnlessStoppingAll(uint32_t command, const void* data, uint32_t length);
  // Stops the scan when the proxy has gone quiet for more than the silence limit.
  void CheckOtherSide();
  // True when the request waiting with `sequence` came from one of the suite's programs, whose
  // process id it gives.
  bool IsTrustedSender(uint32_t sequence, DWORD* processId) const;
  void Dispatch(uint32_t command, DWORD sender, const uint8_t* body, uint32_t length,
                CIOVec* reply);
  void RunStopAll();
  // The list file of commands 12 and 14, when it is the program folder's ToKill.dat.
  bool IsAcceptedListFile(const CString& path) const;

  volatile DWORD m_dwLastAnswered = 0;
  volatile DWORD m_dwLastProgress = 0;
  void* m_hListener = nullptr;
  CRouterClient* m_hConn = nullptr;
  I_RPScanner* m_pScanner;
  volatile LONG m_bStopAll = 0;
  RouterHostConfig m_config;
  CSuitePeers m_peers;
  CString m_strListFile;
};
