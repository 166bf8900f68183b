// The main program's end of the OnAccess link for the on-access road's test: staged as Zynvg.exe
// beside the service, it runs its steps in order and writes what it saw to the output file, one
// line each (UTF-8):
//   SS <result>        GL <state>        ST <path>|<threat>|<outcome>        FN <path>
//   GONE <0|1>         KEPT <0|1>        (whether the written file was gone, or still there)
//
//   onaccess_client.exe OUT STEP...
//   on | off       "SO" 1 or 0, then waits for "SS" (and the "GL" after it)
//   detect=FILE    writes the EICAR test file (again every 5 s) until "ST" reports it
//   ignore=FILE    writes the EICAR test file once and waits 4 s for a report
//   received       waits for "FN" (a file a messenger received)
#include <OnAccessCommunication.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "ControlRequests.h"
#include "EngineFixture.h"
#include "Utf8Text.h"
#include "TestFiles.h"

namespace {

constexpr DWORD kAnswerMs = 30000;
// Without a desktop (no explorer.exe) the service's worker starts 90 s late.
constexpr DWORD kReportMs = 150000;
constexpr DWORD kRewriteMs = 5000;
constexpr DWORD kLeftAloneMs = 4000;

class CMainEnd : public COnAccessCommunication {
 public:
  explicit CMainEnd(FILE* out) : COnAccessCommunication(TRUE), m_out(out) {}

  void OnSS(int result, int, ULONGLONG) override {
    Log(L"SS " + std::to_wstring(result));
    ++m_answers;
  }
  void OnGL(int state) override { Log(L"GL " + std::to_wstring(state)); }
  void OnST(LPCWSTR path, LPCWSTR threat, LPCWSTR outcome) override {
    Log(L"ST " + std::wstring(path) + L"|" + threat + L"|" + outcome);
    ++m_reports;
  }
  void OnFN(LPCWSTR path) override {
    Log(L"FN " + std::wstring(path));
    ++m_received;
  }

  // Dispatches until `counter` passes `target` or the time is up; true when it did.
  bool DispatchUntil(const int& counter, int target, DWORD timeoutMs) {
    for (DWORD waited = 0;; waited += 100) {
      DispatchMessages();
      if (counter >= target) return true;
      if (waited >= timeoutMs) return false;
      Sleep(100);
    }
  }

  void Log(const std::wstring& line) { zyne2e::WriteUtf8Line(m_out, line); }

  int m_answers = 0;
  int m_reports = 0;
  int m_received = 0;

 private:
  FILE* m_out;
};

// Writes the EICAR test file (put together at run time) as the whole file.
bool WriteEicarFile(const wchar_t* path) { return zyntest::WriteBytes(path, enginetest::EicarBytes()); }

bool FileExists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// Waits up to timeoutMs for the file to be gone.
bool WaitGone(const wchar_t* path, DWORD timeoutMs) {
  for (DWORD waited = 0; waited < timeoutMs && FileExists(path); waited += 100) Sleep(100);
  return !FileExists(path);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  FILE* out = _wfopen(argv[1], L"wb");
  if (out == nullptr) return 2;
  int code = 0;
  {
    CMainEnd channel(out);
    ULONGLONG sequence = 7;
    for (int i = 2; i < argc; ++i) {
      const std::wstring step = argv[i];
      const size_t equals = step.find(L'=');
      const std::wstring name = step.substr(0, equals);
      const std::wstring file = equals == std::wstring::npos ? std::wstring() : step.substr(equals + 1);
      if (name == L"on" || name == L"off") {
        const int answers = channel.m_answers;
        channel.SendSO(name == L"on" ? 1 : 0, sequence++);
        if (!channel.DispatchUntil(channel.m_answers, answers + 1, kAnswerMs)) code = 1;
        channel.DispatchUntil(channel.m_answers, 1 << 30, 500);  // the "GL" after it
      } else if (name == L"detect") {
        // The engine may still be starting: the file is written again until it is reported.
        const int reports = channel.m_reports;
        for (DWORD waited = 0; channel.m_reports == reports && waited < kReportMs; waited += kRewriteMs) {
          if (waited > 0 && !FileExists(file.c_str())) break;  // handled, its report on the way
          if (!WriteEicarFile(file.c_str())) code = 1;
          channel.DispatchUntil(channel.m_reports, reports + 1, kRewriteMs);
        }
        channel.DispatchUntil(channel.m_reports, reports + 1, kRewriteMs);
        channel.Log(L"GONE " + std::to_wstring(WaitGone(file.c_str(), 5000) ? 1 : 0));
      } else if (name == L"ignore") {
        if (!WriteEicarFile(file.c_str())) code = 1;
        channel.DispatchUntil(channel.m_reports, 1 << 30, kLeftAloneMs);
        channel.Log(L"KEPT " + std::to_wstring(FileExists(file.c_str()) ? 1 : 0));
      } else if (name == L"received") {
        if (!channel.DispatchUntil(channel.m_received, 1, kReportMs)) code = 1;
      } else {
        code = 2;
      }
    }
  }
  fclose(out);
  return code;
}
