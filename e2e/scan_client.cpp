// The main program's end of the scan channel for the on-demand road's test: staged as Zynvg.exe
// beside the service, it runs one task through the scanner proxy and writes what the service
// reported to the output file, one line each (UTF-8):
//   STATE <previous> <current>        ERROR <code>
//   THREAT <kind>|<path>|<name>|<threat>   (progress records with a threat)
//   RECORD <kind>|<state>|<files>|<path>|<name>   (every progress record)
//   PROGRESS <count>                  (progress records in all, at the end)
//   PAUSED <a> <b>                    (records in all 300 ms and 1800 ms after the pause)
//   SKIPPED <path>                    (the object skipped)
//   STOPPED <ms>                      (from the stop until IsScanning answers 0)
//   SCANNING <answer>                 (IsScanning asked once more after that)
//   READY                             (gated: the host answers; the client waits for OUT.go)
//   RESULT <state>|<path>|<threat>    (command 19: one per file of the list task)
//   ELAPSED <ms>                      (from the task's request to its end: the idle state)
//
//   scan_client.exe OUT custom FOLDER      a custom scan of the folder tree
//   scan_client.exe OUT list TOKILL        the list task of ToKill.dat (quarantine, disinfect, delete)
//   scan_client.exe OUT quick -            a quick scan
//   scan_client.exe OUT full -             a full scan
//   scan_client.exe OUT pause FOLDER       a custom scan paused at its first record, then resumed
//   scan_client.exe OUT stop FOLDER        a custom scan paused at its first record, then stopped
//   scan_client.exe OUT skip FOLDER        a custom scan that skips, shortly after the first
//                                          archive member it hears of, the object being read
//   scan_client.exe OUT stopnow FOLDER     a custom scan stopped (Stop) at the first archive member
//   scan_client.exe OUT stopall FOLDER     the same with StopAll
//   scan_client.exe OUT gated FOLDER       connects, says READY once the host answers, and runs a
//                                          custom scan of the folder once the file OUT.go exists
//   scan_client.exe OUT hang FOLDER        starts a custom scan of the folder and waits to be killed
#include <RPScannerProxy.h>
#include <afxmt.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "Utf8Text.h"
#include "ZynHandle.h"

namespace {

constexpr DWORD kTaskMs = 180000;
constexpr DWORD kSkipDelayMs = 100;
constexpr int kStateIdle = 3;
constexpr int kStateRunning = 4;

class CScanLog : public I_RPScannerCallback {
 public:
  explicit CScanLog(FILE* out)
      : m_out(out),
        m_done(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        m_first(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        m_member(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

  int OnScanState(const ScanStateChange* change) override {
    Log(L"STATE " + std::to_wstring(change->previous) + L" " + std::to_wstring(change->current));
    if (change->current == kStateRunning) m_ran = true;
    if (m_ran && change->current == kStateIdle) SetEvent(m_done.Get());
    return 0;
  }
  int OnScanProgress(const ScanProgressRecord* record, const CloudQueryBlock*) override {
    InterlockedIncrement(&m_progress);
    const std::wstring path = Text(record->path), name = Text(record->name);
    Log(L"RECORD " + std::to_wstring(record->kind) + L"|" + std::to_wstring(record->state) + L"|" +
        std::to_wstring(record->files) + L"|" + path + L"|" + name);
    SetEvent(m_first.Get());
    if (name.find(L"=>") != std::wstring::npos && WaitForSingleObject(m_member.Get(), 0) == WAIT_TIMEOUT) {
      CSingleLock lock(&m_lock, TRUE);
      m_memberPath = path;
      SetEvent(m_member.Get());
    }
    if (record->state == 3 || record->state == 4)
      Log(L"THREAT " + std::to_wstring(record->kind) + L"|" + path + L"|" + name + L"|" + Text(record->threat));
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

  bool WaitDone(DWORD timeoutMs) { return WaitForSingleObject(m_done.Get(), timeoutMs) == WAIT_OBJECT_0; }
  // The task has ended as the host's answers tell (no state event may come for it).
  void MarkDone() { SetEvent(m_done.Get()); }
  bool WaitFirstRecord(DWORD timeoutMs) { return WaitForSingleObject(m_first.Get(), timeoutMs) == WAIT_OBJECT_0; }
  // The path of the first record of an archive member; empty when none came in time.
  std::wstring WaitMemberPath(DWORD timeoutMs) {
    if (WaitForSingleObject(m_member.Get(), timeoutMs) != WAIT_OBJECT_0) return std::wstring();
    CSingleLock lock(&m_lock, TRUE);
    return m_memberPath;
  }
  LONG Progress() const { return m_progress; }

  void Log(const std::wstring& line) {
    CSingleLock lock(&m_lock, TRUE);
    zyne2e::WriteUtf8Line(m_out, line);
  }

 private:
  // A record's text, bounded by its field.
  static std::wstring Text(const wchar_t (&field)[260]) { return std::wstring(field, wcsnlen(field, 260)); }

  FILE* m_out;
  ZynKernelHandle m_done;
  ZynKernelHandle m_first;
  ZynKernelHandle m_member;
  std::wstring m_memberPath;
  volatile bool m_ran = false;
  volatile LONG m_progress = 0;
  CCriticalSection m_lock;
};

// Pauses at the first record and logs whether records still come while paused.
void PauseAtFirstRecord(CScanLog& log, CRPScanner_Proxy& scanner) {
  if (!log.WaitFirstRecord(kTaskMs)) return;
  scanner.Pause();
  Sleep(300);  // records already on their way
  const LONG settled = log.Progress();
  Sleep(1500);
  log.Log(L"PAUSED " + std::to_wstring(settled) + L" " + std::to_wstring(log.Progress()));
}

void ControlScan(const std::wstring& mode, CScanLog& log, CRPScanner_Proxy& scanner) {
  if (mode == L"pause" || mode == L"stop") {
    PauseAtFirstRecord(log, scanner);
    if (mode == L"pause")
      scanner.Resume();
    else
      scanner.Stop();
  } else if (mode == L"skip") {
    const std::wstring path = log.WaitMemberPath(kTaskMs);
    Sleep(kSkipDelayMs);  // the engine is on the next object by then
    scanner.SkipFile(path.c_str());
    log.Log(L"SKIPPED " + path);
  } else if (mode == L"stopnow" || mode == L"stopall") {
    log.WaitMemberPath(kTaskMs);
    const ULONGLONG stopped = GetTickCount64();
    if (mode == L"stopnow")
      scanner.Stop();
    else
      scanner.StopAll();
    // The host's answers say when the scan has ended (a stop-all drops the state events).
    while (scanner.IsScanning() != 0 && GetTickCount64() - stopped < kTaskMs) Sleep(100);
    log.Log(L"STOPPED " + std::to_wstring(GetTickCount64() - stopped));
    log.Log(L"SCANNING " + std::to_wstring(scanner.IsScanning()));
    log.MarkDone();
  }
}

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
    const ULONGLONG requested = GetTickCount64();
    if (mode == L"list") {
      scanner.LoadScanList(argv[3]);
      scanner.StartScan(4);
    } else if (mode == L"hang") {
      scanner.AddScanPath(argv[3]);
      scanner.StartScan(3);
      Sleep(INFINITE);
    } else if (mode == L"quick") {
      scanner.StartScan(1);
    } else if (mode == L"full") {
      scanner.StartScan(2);
    } else {
      if (mode == L"gated") {
        // The service's process id comes back once the host answers (router codes until then).
        for (DWORD pid = 0; (pid == 0 || pid >= 0xC0000000u) && GetTickCount64() - requested < kTaskMs;) {
          pid = static_cast<DWORD>(scanner.GetServicePid());
          if (pid == 0 || pid >= 0xC0000000u) Sleep(100);
        }
        log.Log(L"READY");
        const std::wstring go = std::wstring(argv[1]) + L".go";
        while (GetFileAttributesW(go.c_str()) == INVALID_FILE_ATTRIBUTES && GetTickCount64() - requested < kTaskMs)
          Sleep(100);
      }
      scanner.AddScanPath(argv[3]);
      scanner.StartScan(3);
      ControlScan(mode, log, scanner);
    }
    if (!log.WaitDone(kTaskMs)) code = 1;
    log.Log(L"ELAPSED " + std::to_wstring(GetTickCount64() - requested));
    Sleep(500);  // records sent with the last state change
    log.Log(L"PROGRESS " + std::to_wstring(log.Progress()));
    scanner.SetCallback(nullptr);
  }
  fclose(out);
  return code;
}
