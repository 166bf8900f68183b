// The driver's state in this process: loaded or not, what its caller set, and while the scanner
// runs, its threads and its two request sources (watch mode and the control pipe).
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>

#include "FlApi.h"
#include "FlOptions.h"
#include "FlScanner.h"
#include "FlWatcher.h"

class FlDriver {
 public:
  static constexpr ULONG kMaxThreads = 64;

  // folder: the DLL's folder with a trailing backslash (never reported, holds the test switch).
  explicit FlDriver(const std::wstring& folder);
  ~FlDriver();
  FlDriver(const FlDriver&) = delete;
  FlDriver& operator=(const FlDriver&) = delete;

  // The one driver of the process.
  static FlDriver& Instance();

  FLSTATUS Query(BYTE* installed, BYTE* loaded);
  FLSTATUS StartDriver(BYTE* loaded);
  FLSTATUS StopDriver();
  FLSTATUS StartScanner(ULONG threadCount);
  FLSTATUS StopScanner();
  FlOptions& Options() { return m_options; }

  // The store folder of quarantined files: ZynRec at the root of the Windows drive.
  static std::wstring StoreFolder();

 private:
  void StopScannerLocked();

  const std::wstring m_folder;
  FlOptions m_options;
  std::mutex m_lock;
  bool m_loaded = false;
  std::unique_ptr<FlScanner> m_scanner;
  std::unique_ptr<FlWatcher> m_watcher;
};
