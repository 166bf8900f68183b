#pragma once
// The scan channel's protocol: the scanner interface that "RPScanner_Host" serves in the service
// and "RPScanner_Proxy" forwards from the calling program, and the callback interface through
// which the scan events come back.
#include <windows.h>

#include <cstdint>

#include "ScanRecords.h"

constexpr char kScannerPipe[] = "\\\\.\\pipe\\RPScanner";
constexpr char kScannerHostName[] = "RPScanner_Host";
constexpr char kScannerProxyName[] = "RPScanner_Proxy";

// Commands from the proxy to the host.
enum ScannerCommand : uint32_t {
  kCmdAddScanPath = 1,
  kCmdAddScanItem = 2,
  kCmdStartScan = 3,
  kCmdPause = 4,
  kCmdResume = 5,
  kCmdStop = 6,
  kCmdIsScanning = 7,
  kCmdStopAll = 8,
  kCmdIsIdle = 9,
  kCmdLoadPluginsList = 10,
  kCmdSetClientPid = 11,
  kCmdLoadScanList = 12,
  kCmdSkipFile = 13,
  kCmdLoadScanList2 = 14,
  kCmdUnused = 15,
  kCmdSettingsChanged = 16,
  kCmdUserWhiteListUpdated = 17,
  kCmdReloadOptions = 18,
  kCmdGetServicePid = 19,
};

// Event commands from the host to the proxy (the same numbers mean other things the other way).
enum ScannerEvent : uint32_t {
  kEvtScanProgress = 16,
  kEvtScanState = 17,
  kEvtItemsProcessed = 18,
  kEvtFileResult = 19,
  kEvtScanError = 20,
};

class I_RPScannerCallback {
 public:
  virtual ~I_RPScannerCallback() = default;
  virtual int OnScanState(const ScanStateChange* change) = 0;
  // `extra` is the cloud-query block that came with the record, or null.
  virtual int OnScanProgress(const ScanProgressRecord* record, const CloudQueryBlock* extra) = 0;
  virtual int OnFileResult(const ScanProgressRecord* record) = 0;
  virtual int OnItemsProcessed(const NetQueryBatchResult* result) = 0;
  virtual int OnScanError(const ScanErrorCode* code) = 0;
};

// Sending operations answer 0 or the router client's status code (or -1 with no channel).
class I_RPScanner {
 public:
  virtual ~I_RPScanner() = default;
  virtual void SetCallback(I_RPScannerCallback* callback) = 0;
  virtual int AddScanPath(const wchar_t* path) = 0;
  virtual int LoadScanList(const wchar_t* listFile) = 0;
  virtual int LoadScanList2(const wchar_t* listFile) = 0;
  virtual int AddScanItem(const wchar_t* text, const ScanItemBlock* block) = 0;
  virtual int SetClientPid(DWORD processId) = 0;
  virtual int StartScan(int scanType) = 0;
  virtual DWORD IsScanning() = 0;
  virtual int Pause() = 0;
  virtual int Resume() = 0;
  virtual int Stop() = 0;
  virtual int StopAll() = 0;
  virtual DWORD IsIdle() = 0;
  virtual int SkipFile(const wchar_t* path) = 0;
  virtual int LoadPluginsList(const PluginListBlock* block) = 0;
  virtual int OnSettingsChanged() = 0;
  virtual int OnUserWhiteListUpdated() = 0;
  virtual int ReloadOptions() = 0;
  virtual int GetServicePid() = 0;
};
