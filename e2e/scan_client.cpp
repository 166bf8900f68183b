// The main program's end of the scan channel for the on-demand road's test: staged as Zynvg.exe
// beside the service, it runs one task through the scanner proxy and writes what the service
// reported to the output file, one line each (UTF-8):
//   STATE <previous> <current>        ERROR <code>
//   THREAT <kind>|<path>|<name>|<threat>   (progress records with a threat)
//   PROGRESS <count>                  (progress records in all, at the end)
//   RESULT <state>|<path>|<threat>    (command 19: one per file of the list task)
//
//   scan_client.exe OUT custom FOLDER      a custom scan of the folder tree
//   scan_client.exe OUT list TOKILL        the list task of ToKill.dat (quarantine, disinfect, delete)
//   scan_client.exe OUT hang -             starts a full scan and waits to be killed
#include <RPScannerProxy.h>
#include <afxmt.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "Utf8Text.h"

namespace {

constexpr DWORD kTaskMs = 180000;
constexpr int kStateIdle = 3;
constexpr int kStateRunning = 4;

class CScanLog : public I_RPScannerCallback {
 public:
  explicit CScanLog(FILE* out) : m_out(out), m_done(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~CScanLog() override { CloseHandle(m_done); }

  int OnScanState(const ScanStateChange* change) override {
    Log(L"STATE " + std::to_wstring(change->previous) + L" " + std::to_wstring(change->current));
    if (change->current == kStateRunning) m_ran = true;
    if (m_ran && change->current == kStateIdle) SetEvent(m_done);
    return 0;
  }
  int OnScanProgress(const ScanProgressRecord* record, const CloudQueryBlock*) override {
    InterlockedIncrement(&m_progress);
    if (record->state == 3 || record->state == 4)
      Log(L"THREAT " + std::to_wstring(record->kind) + L"|" + Text(record->path) + L"|" + Text(record->name) + L"|" +
          Text(record->threat));
    return 0;
  }
  int OnFileResult(const ScanProgressRecord* record) override {
    Log(L"RESULT " + std::to_wstring(record->state) + L"|" + Text(record->path) + L"|" + Text(record->threat));
    return 0;
  }
  int OnItemsProcessed(const NetQueryBatchResult*) override { return 0; }
  int OnScanError(const ScanErrorCode* code) override {
    Log(L"ERROR " + std::to_wstring(*code));
    return 0;
  }

  bool WaitDone(DWORD timeoutMs) { return WaitForSingleObject(m_done, timeoutMs) == WAIT_OBJECT_0; }
  LONG Progress() const { return m_progress; }

  void Log(const std::wstring& line) {
    CSingleLock lock(&m_lock, TRUE);
    zyne2e::WriteUtf8Line(m_out, line);
  }

 private:
  // A record's text, bounded by its field.
  static std::wstring Text(const wchar_t (&field)[260]) { return std::wstring(field, wcsnlen(field, 260)); }

  FILE* m_out;
  HANDLE m_done;
  volatile bool m_ran = false;
  volatile LONG m_progress = 0;
  CCriticalSection m_lock;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) return 2;
  FILE* out = _wfopen(argv[1], L"wb");
  if (out == nullptr) return 2;
  const std::wstring mode = argv[2];
  int code = 0;
  {
    CScanLog log(out);
    CRPScanner_Proxy scanner;
    scanner.SetCallback(&log);
    if (mode == L"list") {
      scanner.LoadScanList(argv[3]);
      scanner.StartScan(4);
    } else if (mode == L"hang") {
      scanner.StartScan(2);
    } else {
      scanner.AddScanPath(argv[3]);
      scanner.StartScan(3);
    }
    if (mode == L"hang") {
      Sleep(INFINITE);
    }
    if (!log.WaitDone(kTaskMs)) code = 1;
    Sleep(500);  // records sent with the last state change
    log.Log(L"PROGRESS " + std::to_wstring(log.Progress()));
    scanner.SetCallback(nullptr);
  }
  fclose(out);
  return code;
}
