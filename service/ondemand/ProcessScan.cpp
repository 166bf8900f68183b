/*
 * Drives an out-of-process COM server through one process scan and hands its results to the
 * callback. ProcessScan connects, sets the mode and the roots, starts the scan and polls until the
 * server no longer reports that it runs. It then reads two enumerations in turn, the found items
 * and the processes to end, each opened on the control interface, stepped on the results interface
 * and closed with the cookie it was opened with. A stop asked for during the polling cancels the
 * server's scan and skips both enumerations.
 */
#include "ProcessScan.h"

#include <windows.h>
// after windows.h
#include <comdef.h>
#include <ole2.h>

#include "ZynHandle.h"

// The server's interfaces have external linkage, so that the compiler does not take them for
// interfaces that nothing implements. The control interface: methods 3 to 6 are IDispatch's, the
// unnamed slots are not used.
struct IProcessScanControl : public IDispatch {
  // The order of declaration is the server's call table, so the unused slots must stay: without
  // Slot10, Cancel would call the server's method 10.
  virtual HRESULT STDMETHODCALLTYPE SetMode(LONG mode) = 0;         // 7
  virtual HRESULT STDMETHODCALLTYPE AddRoot(BSTR folder) = 0;       // 8
  virtual HRESULT STDMETHODCALLTYPE Start() = 0;                    // 9
  virtual HRESULT STDMETHODCALLTYPE Slot10() = 0;                   // 10
  virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;                   // 11
  virtual HRESULT STDMETHODCALLTYPE OpenFoundItems(ULONGLONG* cookie) = 0;      // 12
  virtual HRESULT STDMETHODCALLTYPE OpenProcessesToEnd(ULONGLONG* cookie) = 0;  // 13
  virtual HRESULT STDMETHODCALLTYPE Slot14() = 0;                   // 14
  virtual HRESULT STDMETHODCALLTYPE Slot15() = 0;                   // 15
  virtual HRESULT STDMETHODCALLTYPE CloseEnumeration(DWORD low, DWORD high) = 0;  // 16
  virtual HRESULT STDMETHODCALLTYPE Slot17() = 0;                   // 17
  virtual HRESULT STDMETHODCALLTYPE Slot18() = 0;                   // 18
  virtual HRESULT STDMETHODCALLTYPE Slot19() = 0;                   // 19
  virtual HRESULT STDMETHODCALLTYPE IsRunning() = 0;                // 20: 1 while the scan runs
};

// The results interface: both enumerations answer 1 when there is nothing more.
struct IProcessScanResults : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE NextFoundItem(ULONGLONG* cookie, BSTR* first, BSTR* second) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE NextProcess(ULONGLONG* cookie, DWORD* processId, BSTR* first,
                                                BSTR* second) = 0;  // 8
};

namespace {

const CLSID kServerClass = {0xE5AFF088, 0x92F8, 0x41A9, {0x8C, 0xAB, 0xE9, 0xCD, 0xCC, 0xE9, 0x67, 0xAC}};
// Both values are success codes (S_FALSE), which SUCCEEDED and FAILED cannot tell from S_OK, so
// they must be compared by value.
constexpr HRESULT kRunning = 1;
constexpr HRESULT kNoMore = 1;
constexpr DWORD kPollMs = 500;

// An empty _bstr_t can convert to a null pointer; the callback gets an empty string instead.
const wchar_t* TextOf(const _bstr_t& text) { return text.length() ? static_cast<const wchar_t*>(text) : L""; }

}  // namespace

__CRT_UUID_DECL(IProcessScanControl, 0xDEBB822C, 0x0B70, 0x4251, 0x9C, 0xB7, 0x48, 0x6C, 0xC9, 0xD6, 0x1B, 0x0D)
__CRT_UUID_DECL(IProcessScanResults, 0x47305062, 0xA369, 0x47BF, 0xB1, 0x55, 0x26, 0x1F, 0x81, 0x50, 0xB8, 0xCD)
_COM_SMARTPTR_TYPEDEF(IProcessScanControl, __uuidof(IProcessScanControl));
_COM_SMARTPTR_TYPEDEF(IProcessScanResults, __uuidof(IProcessScanResults));
using ServerUnknownPtr = _com_ptr_t<_com_IIID<IUnknown, &__uuidof(IUnknown)>>;

namespace {

struct Server {
  IProcessScanControlPtr control;
  IProcessScanResultsPtr results;
};

bool Connect(Server& server) {
  ServerUnknownPtr unknown;
  if (FAILED(CoCreateInstance(kServerClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                              reinterpret_cast<void**>(&unknown))) ||
      !unknown)
    return false;
  // OleRun brings the object into its running state before its own interfaces are asked for.
  if (FAILED(OleRun(unknown))) return false;
  if (FAILED(unknown->QueryInterface(__uuidof(IProcessScanControl), reinterpret_cast<void**>(&server.control))) ||
      !server.control)
    return false;
  return SUCCEEDED(server.control->QueryInterface(__uuidof(IProcessScanResults),
                                                  reinterpret_cast<void**>(&server.results))) &&
         server.results;
}

// Each call must answer exactly S_OK; one refused root keeps the scan from starting.
bool StartOver(IProcessScanControl* control, const std::vector<CString>& roots) {
  if (control->SetMode(3) != S_OK) return false;
  for (const CString& root : roots) {
    _bstr_t folder(static_cast<LPCWSTR>(root));
    if (control->AddRoot(folder.GetBSTR()) != S_OK) return false;
  }
  return control->Start() == S_OK;
}

// The cookie 0x0000000200000005 is passed as low 5 and high 2.
void CloseEnumeration(IProcessScanControl& control, ULONGLONG cookie) {
  control.CloseEnumeration(static_cast<DWORD>(cookie), static_cast<DWORD>(cookie >> 32));
}

void ReportFoundItems(Server& server, IProcessScanCallback& callback) {
  ULONGLONG cookie = 0;
  server.control->OpenFoundItems(&cookie);
  // The stepping call gets the cookie's address and may change it, so the opening value is kept
  // for the close.
  const ULONGLONG opened = cookie;
  while (cookie != 0) {
    BSTR first = nullptr, second = nullptr;
    const HRESULT next = server.results->NextFoundItem(&cookie, &first, &second);
    // Taken over without a copy (false), so both strings are freed on each pass, also on the one
    // that breaks out.
    _bstr_t firstText(first, false), secondText(second, false);
    if (next == kNoMore) break;
    callback.ReportProcessItem(cookie, TextOf(firstText), TextOf(secondText));
  }
  CloseEnumeration(*server.control.GetInterfacePtr(), opened);
}

void EndListedProcesses(Server& server, IProcessScanCallback& callback) {
  ULONGLONG cookie = 0;
  server.control->OpenProcessesToEnd(&cookie);
  const ULONGLONG opened = cookie;
  while (cookie != 0) {
    DWORD processId = 0;
    BSTR first = nullptr, second = nullptr;
    const HRESULT next = server.results->NextProcess(&cookie, &processId, &first, &second);
    _bstr_t firstText(first, false), secondText(second, false);
    if (next == kNoMore) break;
    // A process that cannot be opened for termination is passed over, and its item is not
    // reported.
    ZynKernelHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, processId));
    if (!process.IsValid()) continue;
    // Ended before the callback looks at the files, since a running program's file cannot be
    // deleted.
    TerminateProcess(process.Get(), 0);
    callback.ReportProcessItem(cookie, TextOf(firstText), TextOf(secondText));
  }
  CloseEnumeration(*server.control.GetInterfacePtr(), opened);
}

}  // namespace

void ProcessScan(const std::vector<CString>& roots, IProcessScanCallback& callback) {
  Server server;
  if (!Connect(server) || !StartOver(server.control.GetInterfacePtr(), roots)) return;
  bool stopped = false;
  while (server.control->IsRunning() == kRunning) {
    if (callback.IsStopRequested()) {
      server.control->Cancel();
      stopped = true;
      break;
    }
    Sleep(kPollMs);
  }
  // After the cancel this waits, without asking the callback again, until the server no longer
  // runs; nothing is reported and no process is ended.
  if (stopped) {
    while (server.control->IsRunning() == kRunning) Sleep(kPollMs);
    return;
  }
  ReportFoundItems(server, callback);
  EndListedProcesses(server, callback);
}
