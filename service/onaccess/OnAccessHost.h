// What the on-access pieces (file check, infected-file handling, process watch) need of the
// service around them: the coordinator's state, the OnAccess senders and the filter driver.
#pragma once

#include <OnAccessCommunication.h>
#include <RPOutInterface.h>
#include <windows.h>

#include <functional>

class IBDScanner;

// Protection options read from the settings; written with interlocked exchanges by the
// settings handlers, read without locks by the driver's threads.
struct OnAccessOptions {
  volatile LONG onlyListedExtensions = 1;  // key "9" is 1: only the listed extensions
  volatile LONG autoHandle = 0;            // key "10" is 0: infected files are handled unasked
  volatile LONG deleteInfected = 0;        // keys "10" and "11" are 0: uncleanable files go
  volatile LONG level = 1;                 // key "37", 0 to 2
  volatile LONG messengerFiles = 1;        // key "39": received messenger files are watched
  volatile LONG gameMode = 0;              // key "48": no synchronous scans
};

constexpr DWORD kScanningBeforeFiles = 1;

class IOnAccessHost {
 public:
  virtual ~IOnAccessHost() = default;
  // The scanner's IsScanning answer: 0 no on-demand scan, 1 one before its file phase (system
  // areas, processes), 2 one walking the files.
  virtual DWORD ScanningState() = 0;
  virtual bool IsOnline() = 0;      // the machine is connected
  virtual void WakeNetQuery() = 0;  // the net-query thread has items to ask about
};

// The service's reports to the main program ("ST", "FN", "GL").
class IOnAccessSender {
 public:
  virtual ~IOnAccessSender() = default;
  virtual void ReportInfection(LPCWSTR path, LPCWSTR threat, LPCWSTR outcome) = 0;
  virtual void ReportReceivedFile(LPCWSTR path) = 0;
  virtual void ReportDoNotDisturb(int state) = 0;
};

// The reports sent over the service's OnAccess channel.
class COnAccessChannelSender : public IOnAccessSender {
 public:
  explicit COnAccessChannelSender(COnAccessCommunication& channel) : m_channel(channel) {}
  void ReportInfection(LPCWSTR path, LPCWSTR threat, LPCWSTR outcome) override {
    m_channel.SendST(path, threat, outcome);
  }
  void ReportReceivedFile(LPCWSTR path) override { m_channel.SendFN(path); }
  void ReportDoNotDisturb(int state) override { m_channel.SendGL(state); }

 private:
  COnAccessCommunication& m_channel;
};

// The filter driver's calls made by the on-access pieces.
class IOnAccessDriver {
 public:
  virtual ~IOnAccessDriver() = default;
  virtual void InvalidateCacheEntryOfFile(LPCWSTR path) = 0;
  virtual void RegisterBypassPid(DWORD processId) = 0;
  // The process ended: its id may be reused and must be reported again.
  virtual void WithdrawBypassPid(DWORD processId) = 0;
};

// Everything the on-access pieces share.
struct OnAccessEnvironment {
  OnAccessEnvironment(IOnAccessHost& host, IOnAccessSender& sender, IOnAccessDriver& driver,
                      std::function<IBDScanner*()> engine)
      : host(host), sender(sender), driver(driver), engine(std::move(engine)) {}

  OnAccessOptions options;
  IOnAccessHost& host;
  IOnAccessSender& sender;
  IOnAccessDriver& driver;
  std::function<IBDScanner*()> engine;  // the adapter "BD", or none
  // Set before protection starts and emptied after it ended.
  I_RPOutInterface* out = nullptr;
  AVCacheCell* cell = nullptr;
  // Non-zero while the user white list is reloaded: requests get no decision and detections
  // wait in their queues.
  volatile LONG suspended = 0;
};
