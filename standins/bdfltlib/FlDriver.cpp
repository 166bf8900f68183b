/*
 * Keeps the driver's state for the process and moves it between three stages: not loaded, loaded,
 * and loaded with the scanner running. StartDriver sets the loaded flag after consulting the
 * service key; StartScanner needs that flag and a scan callback, then creates the scanner and the
 * watcher that feeds it. StopDriver goes back through both stages. These steps run under m_lock,
 * while the options have a lock of their own.
 */
#include "FlDriver.h"

#include "FlDriverKey.h"
#include "FlTestSwitch.h"

namespace {

std::wstring ThisModuleFolder() {
  // Looks the module up by an address inside it, which gives this DLL and not the program that
  // loaded it. The reference count stays as it was, so nothing has to be released.
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModuleFolder), &module);
  WCHAR path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  // A length of MAX_PATH means a cut-off path, which is dropped. The search then finds nothing,
  // npos + 1 is 0, and the result is empty.
  std::wstring folder(path, length < MAX_PATH ? length : 0);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

}  // namespace

// Both folders become fixed exclusions, which the option that clears the excluded folders does not
// touch.
FlDriver::FlDriver(const std::wstring& folder)
    : m_folder(folder), m_options({folder, StoreFolder()}) {}

FlDriver::~FlDriver() { StopDriver(); }

FlDriver& FlDriver::Instance() {
  // Never destroyed: its threads cannot be joined while the loader unloads the DLL. A caller
  // stops the scanner before it lets the library go.
  static FlDriver* const driver = new FlDriver(ThisModuleFolder());
  return *driver;
}

std::wstring FlDriver::StoreFolder() {
  WCHAR windows[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  if (length < 3 || length >= MAX_PATH) return L"C:\\ZynRec\\";
  // The first three characters are the drive root: "C:\Windows" gives "C:\ZynRec\".
  return std::wstring(windows, 3) + L"ZynRec\\";
}

FLSTATUS FlDriver::Query(BYTE* installed, BYTE* loaded) {
  if (installed == nullptr || loaded == nullptr) return FL_E_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(m_lock);
  *installed = FlDriverKey::Read().installed ? 1 : 0;
  *loaded = m_loaded ? 1 : 0;
  return FL_SUCCESS;
}

FLSTATUS FlDriver::StartDriver(BYTE* loaded) {
  std::lock_guard<std::mutex> lock(m_lock);
  FLSTATUS status = FL_SUCCESS;
  if (!m_loaded) {
    const FlDriverKey key = FlDriverKey::Read();
    if (!key.installed) status = FL_E_NO_SUCH_DEVICE;
    else if (key.disabled) status = FL_E_DEVICE_NOT_READY;
    else if (FlTestSwitchRefuses(m_folder, FlStartStep::Driver)) status = FL_E_START_REFUSED;
    else m_loaded = true;
  }
  // Written on failure too, so the caller then reads 0.
  if (loaded != nullptr) *loaded = m_loaded ? 1 : 0;
  return status;
}

FLSTATUS FlDriver::StopDriver() {
  // The lock is held while the scanner threads are joined, so a scan callback must not call a
  // method that takes m_lock.
  std::lock_guard<std::mutex> lock(m_lock);
  StopScannerLocked();
  m_loaded = false;
  return FL_SUCCESS;
}

FLSTATUS FlDriver::StartScanner(ULONG threadCount) {
  if (threadCount == 0 || threadCount > kMaxThreads) return FL_E_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_loaded) return FL_E_DEVICE_NOT_READY;
  if (m_scanner) return FL_E_ALREADY_STARTED;
  if (m_options.ScanCallback() == nullptr) return FL_E_INVALID_PARAMETER;
  if (FlTestSwitchRefuses(m_folder, FlStartStep::Scanner)) return FL_E_START_REFUSED;
  try {
    m_scanner = std::make_unique<FlScanner>(m_options, threadCount);
    m_watcher = std::make_unique<FlWatcher>(*m_scanner, m_options, FlWatcher::FixedDriveRoots());
  } catch (...) {
    // The scanner may exist already when the watcher throws. Dropping both keeps a non-null
    // m_scanner meaning that the start succeeded.
    StopScannerLocked();
    return FL_E_INTERNAL;
  }
  return FL_SUCCESS;
}

FLSTATUS FlDriver::StopScanner() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!m_scanner) return FL_E_DEVICE_NOT_READY;
  StopScannerLocked();
  return FL_SUCCESS;
}

// Watch mode goes first: it queues into the scanner, whose threads serve the pipe.
void FlDriver::StopScannerLocked() {
  // Expects m_lock to be held. Resetting an empty pointer does nothing, so this also serves a
  // start that got only halfway.
  m_watcher.reset();
  m_scanner.reset();
}
