// A scripted end of the OnAccess link for the tests: staged in a test program folder under the
// name of the program it plays (Zynvg.exe, Zynrp.exe, depZyn.exe, or a stranger's name), it runs
// its steps in order and writes what it received, one line each, to the output file.
//
//   onaccess_peer.exe OUT ROLE STEP...
//   ROLE  main | service | none
//   STEP  SO|wanted|seq  SB|v  SS|result|resend|seq  ST|path|threat|outcome  FN|path  GL|v
//         echo                  (service) answer each "SO" with "SS" (0, 0, its sequence) and "GL" 0
//         quit|v|ms             send "SQ" v with a quit pair, keep it ms before destroying it
//         dispatchonce          one DispatchMessages; logs "DISPATCHED n" (handler calls it made)
//         dispatch|n|ms         dispatch until n handler calls in all were logged, or ms passed
//         sleep|ms
//         rawread|suffix|peer|n|ms  read n messages from pipe suffix through a reader end that
//                                   accepts the program `peer`; logs "RAW <hex>" for each
//         rawserve|suffix|ms|frame...  a plain pipe server (no peer check, a link's rights) that writes each
//                                   frame "length:hexbody" to whichever client connects, again
//                                   after a reconnect, until all went out or ms passed
//         rawopen|suffix|ms         a plain client (no peer check); logs "RAWGOT n" per read
// A text "@N" stands for N characters of a fixed pattern.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "OnAccessCommunication.h"
#include "PipeSecurity.h"

namespace {

FILE* g_out = nullptr;
int g_logged = 0;

void Log(const std::wstring& line) {
  const std::wstring text = line + L"\n";
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &utf8[0], size,
                      nullptr, nullptr);
  fwrite(utf8.data(), 1, utf8.size(), g_out);
  fflush(g_out);
}

void LogCall(const std::wstring& line) {
  Log(line);
  ++g_logged;
}

std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::wstring::npos ? end : end - start));
    if (end == std::wstring::npos)
      return parts;
    start = end + 1;
  }
}

std::wstring Text(const std::wstring& arg) {
  if (arg.empty() || arg[0] != L'@')
    return arg;
  const int count = _wtoi(arg.c_str() + 1);
  std::wstring text;
  for (int i = 0; i < count; ++i)
    text += static_cast<wchar_t>(L'a' + i % 26);
  return text;
}

ULONGLONG Number(const std::wstring& arg) { return _wcstoui64(arg.c_str(), nullptr, 10); }

std::wstring Hex(const BYTE* data, DWORD size) {
  std::wstring hex;
  WCHAR digits[3];
  for (DWORD i = 0; i < size; ++i) {
    swprintf(digits, 3, L"%02x", data[i]);
    hex += digits;
  }
  return hex;
}

std::vector<BYTE> Unhex(const std::wstring& hex) {
  std::vector<BYTE> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<BYTE>(wcstoul(hex.substr(i, 2).c_str(), nullptr, 16)));
  return bytes;
}

std::wstring WithLength(LPCWSTR text) { return std::to_wstring(wcslen(text)) + L" " + text; }

class CLoggingCommunication : public COnAccessCommunication {
 public:
  explicit CLoggingCommunication(BOOL mainSide) : COnAccessCommunication(mainSide) {}
  bool m_bEcho = false;

 protected:
  void OnSO(int wanted, ULONGLONG sequence) override {
    LogCall(L"OnSO " + std::to_wstring(wanted) + L" " + std::to_wstring(sequence));
    if (m_bEcho) {
      SendSS(0, 0, static_cast<DWORD>(sequence), static_cast<DWORD>(sequence >> 32));
      SendGL(0);
    }
  }
  void OnSC() override { LogCall(L"OnSC"); }
  void OnSS(int result, int resend, ULONGLONG sequence) override {
    LogCall(L"OnSS " + std::to_wstring(result) + L" " + std::to_wstring(resend) + L" " +
            std::to_wstring(sequence));
  }
  void OnST(LPCWSTR path, LPCWSTR threat, LPCWSTR outcome) override {
    LogCall(L"OnST " + WithLength(path) + L"|" + WithLength(threat) + L"|" + WithLength(outcome));
  }
  void OnSQ(int value) override { LogCall(L"OnSQ " + std::to_wstring(value)); }
  void OnSB(int value) override { LogCall(L"OnSB " + std::to_wstring(value)); }
  void OnFN(LPCWSTR path) override { LogCall(L"OnFN " + WithLength(path)); }
  void OnGL(int gameMode) override { LogCall(L"OnGL " + std::to_wstring(gameMode)); }
};

std::wstring PipePath(const std::wstring& suffix) { return L"\\\\.\\pipe\\Zyn" + suffix; }

bool WriteFrame(HANDLE pipe, const std::wstring& frame) {
  const size_t colon = frame.find(L':');
  const DWORD length = static_cast<DWORD>(Number(frame.substr(0, colon)));
  const std::vector<BYTE> body = Unhex(colon == std::wstring::npos ? L"" : frame.substr(colon + 1));
  DWORD written = 0;
  if (!WriteFile(pipe, &length, sizeof length, &written, nullptr) || written != sizeof length)
    return false;
  return body.empty() ||
         (WriteFile(pipe, body.data(), static_cast<DWORD>(body.size()), &written, nullptr) &&
          written == body.size());
}

void RawServe(const std::vector<std::wstring>& step) {
  const DWORD deadline = GetTickCount() + static_cast<DWORD>(Number(step[2]));
  size_t next = 3;
  CPipeSecurity security(CPipeSecurity::kOnAccessDacl);  // the rights (and owner) of a link's pipe
  while (next < step.size() && GetTickCount() < deadline) {
    HANDLE pipe = CreateNamedPipeW(PipePath(step[1]).c_str(), PIPE_ACCESS_DUPLEX,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 255,
                                   2048, 2048, 5000, security.Attributes());
    if (pipe == INVALID_HANDLE_VALUE)
      return;
    ConnectNamedPipe(pipe, nullptr);
    while (next < step.size() && WriteFrame(pipe, step[next]))
      ++next;
    if (next == step.size())
      Sleep(500);  // let the reader take the last frame before the instance goes
    DisconnectNamedPipe(pipe);
    CloseHandle(pipe);
  }
}

void RawOpen(const std::vector<std::wstring>& step) {
  const DWORD deadline = GetTickCount() + static_cast<DWORD>(Number(step[2]));
  while (GetTickCount() < deadline) {
    HANDLE pipe = CreateFileW(PipePath(step[1]).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
      Sleep(20);
      continue;
    }
    BYTE buffer[8192];
    DWORD read = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0)
      Log(L"RAWGOT " + std::to_wstring(read));
    CloseHandle(pipe);
  }
}

void RawRead(const std::vector<std::wstring>& step) {
  CPipeChannel reader(step[1].c_str(), FALSE, CSuitePeers{step[2].c_str()},
                      OnAccessMessage::kMaxSize);
  const size_t wanted = static_cast<size_t>(Number(step[3]));
  const DWORD deadline = GetTickCount() + static_cast<DWORD>(Number(step[4]));
  std::vector<BYTE> buffer(OnAccessMessage::kReceiveSize);
  size_t got = 0;
  while (got < wanted && GetTickCount() < deadline) {
    const DWORD count = reader.Receive(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (count == 0) {
      Sleep(20);
      continue;
    }
    Log(L"RAW " + Hex(buffer.data(), count));
    ++got;
  }
}

void Dispatch(COnAccessCommunication& link, const std::vector<std::wstring>& step) {
  const int wanted = static_cast<int>(Number(step[1]));
  const DWORD deadline = GetTickCount() + static_cast<DWORD>(Number(step[2]));
  while (g_logged < wanted && GetTickCount() < deadline) {
    link.DispatchMessages();
    Sleep(20);
  }
}

void RunStep(CLoggingCommunication* link, const std::vector<std::wstring>& step) {
  const std::wstring& kind = step[0];
  if (kind == L"SO")
    link->SendSO(static_cast<int>(Number(step[1])), Number(step[2]));
  else if (kind == L"SB")
    link->SendSB(static_cast<int>(Number(step[1])));
  else if (kind == L"SS") {
    const ULONGLONG sequence = Number(step[3]);
    link->SendSS(static_cast<int>(Number(step[1])), static_cast<int>(Number(step[2])),
                 static_cast<DWORD>(sequence), static_cast<DWORD>(sequence >> 32));
  } else if (kind == L"ST")
    link->SendST(Text(step[1]).c_str(), Text(step[2]).c_str(), Text(step[3]).c_str());
  else if (kind == L"FN")
    link->SendFN(Text(step[1]).c_str());
  else if (kind == L"GL")
    link->SendGL(static_cast<int>(Number(step[1])));
  else if (kind == L"echo")
    link->m_bEcho = true;
  else if (kind == L"quit") {
    CQuitChannelPair quit;
    quit.SendQuit(static_cast<int>(Number(step[1])));
    Sleep(static_cast<DWORD>(Number(step[2])));
  } else if (kind == L"dispatchonce") {
    const int before = g_logged;
    link->DispatchMessages();
    Log(L"DISPATCHED " + std::to_wstring(g_logged - before));
  } else if (kind == L"dispatch")
    Dispatch(*link, step);
  else if (kind == L"sleep")
    Sleep(static_cast<DWORD>(Number(step[1])));
  else if (kind == L"rawread")
    RawRead(step);
  else if (kind == L"rawserve")
    RawServe(step);
  else if (kind == L"rawopen")
    RawOpen(step);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3)
    return 2;
  g_out = _wfopen(argv[1], L"wb");
  if (g_out == nullptr)
    return 2;
  const std::wstring role = argv[2];
  std::unique_ptr<CLoggingCommunication> link;
  if (role != L"none")
    link.reset(new CLoggingCommunication(role == L"main" ? TRUE : FALSE));
  for (int i = 3; i < argc; ++i)
    RunStep(link.get(), Split(argv[i], L'|'));
  link.reset();
  fclose(g_out);
  return 0;
}
