// The quarantine viewer's windows end to end: a staged program folder with the real service
// quarantining files under protection and the real ZynRidad.exe beside it. The host test
// (viewer_window_test.py) drives it line by line on stdin and reads one answer line each on
// stdout (UTF-8); it clicks and types into the viewer's windows itself.
//
//   quarantine NAME eicar|noise [SUBFOLDER]  -> ok PATH SHA256 | fail     written under protection
//   settle                                   -> ok | fail   a file judged: earlier ones are too
//   viewer                                   -> ok PID | fail
//   ended                                    -> exit CODE | running       after up to 20 s
//   window TITLE                             -> rect L T R B | none       a visible window
//   client TITLE                             -> at X Y | none     its client area's top-left corner
//   gone TITLE                               -> gone | shown              after up to 20 s
//   rows                                     -> rows N       the main window's list rows
//   text TITLE ID                            -> text TEXT    a control's text in the window
//   sha PATH  -> sha HEX | sha none      trusted PATH -> trusted 0|1      items -> items N
//   mkdir PATH                               -> ok | fail
//   hold-lock | release-lock                 -> ok | fail   the store's lock, as a change holds it
//   hold-files | release-files               -> ok N | fail  every file of the store held open,
//                                               readable and writable but not deletable
//   quit
#include <SectionMgr.h>
#include <commctrl.h>
#include <winternl.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "FileDigest.h"
#include "ServiceFolder.h"
#include "TestFiles.h"
#include "Utf8Text.h"
#include "ZynHandle.h"

namespace {

using zyne2e::FromUtf8;
using zyne2e::ServiceFolder;
using zyne2e::WorkFolder;
using zyne2e::WriteUtf8Line;

constexpr DWORD kClientMs = 120000;
constexpr DWORD kHandledMs = 60000;
constexpr DWORD kWindowMs = 20000;

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : bytes) hex += {digits[byte >> 4], digits[byte & 15]};
  return hex;
}

int StoreItems() { return CSectionMgr().CountItems(); }

struct Found {
  const std::wstring* title;
  HWND window;
};

BOOL CALLBACK MatchTitle(HWND window, LPARAM context) {
  auto* found = reinterpret_cast<Found*>(context);
  wchar_t title[128] = {};
  GetWindowTextW(window, title, 128);
  if (*found->title == title && IsWindowVisible(window)) {
    found->window = window;
    return FALSE;
  }
  return TRUE;
}

HWND FindTitled(const std::wstring& title) {
  Found found{&title, nullptr};
  EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&found));
  return found.window;
}

HWND WaitTitled(const std::wstring& title) {
  for (DWORD waited = 0; waited < kWindowMs; waited += 50) {
    if (HWND window = FindTitled(title)) return window;
    Sleep(50);
  }
  return nullptr;
}

// The names of the machine-wide object namespace (the objects named "Global\...") that begin
// with `prefix`.
std::vector<std::wstring> GlobalObjectNames(const std::wstring& prefix) {
  using OpenDirectory = NTSTATUS(NTAPI*)(HANDLE*, ACCESS_MASK, OBJECT_ATTRIBUTES*);
  using QueryDirectory = NTSTATUS(NTAPI*)(HANDLE, void*, ULONG, BOOLEAN, BOOLEAN, ULONG*, ULONG*);
  struct DirectoryEntry {
    UNICODE_STRING name;
    UNICODE_STRING type;
  };
  constexpr ACCESS_MASK kDirectoryQuery = 0x0001;
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto open = ZynGetProc<OpenDirectory>(ntdll, "NtOpenDirectoryObject");
  const auto query = ZynGetProc<QueryDirectory>(ntdll, "NtQueryDirectoryObject");
  std::vector<std::wstring> names;
  if (!open || !query) return names;
  wchar_t path[] = L"\\BaseNamedObjects";
  UNICODE_STRING pathString = {static_cast<USHORT>(wcslen(path) * sizeof(wchar_t)), sizeof(path), path};
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &pathString, 0, nullptr, nullptr);
  ZynKernelHandle directory;
  if (!NT_SUCCESS(open(directory.Receive(), kDirectoryQuery, &attributes))) return names;
  alignas(8) BYTE buffer[2048];
  ULONG context = 0;
  ULONG length = 0;
  for (BOOLEAN restart = TRUE; query(directory.Get(), buffer, sizeof(buffer), TRUE, restart, &context, &length) == 0;
       restart = FALSE) {
    const auto* entry = reinterpret_cast<const DirectoryEntry*>(buffer);
    const std::wstring name(entry->name.Buffer, entry->name.Length / sizeof(wchar_t));
    if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
  }
  return names;
}

// The quarantine store's lock: every change of the store takes the machine-wide mutex named
// "ZynStowbin." followed by a code of the store folder. Held, it keeps every restore waiting.
class StoreLock {
 public:
  bool Hold() {
    if (m_held) return false;
    const std::vector<std::wstring> names = GlobalObjectNames(L"ZynStowbin.");
    if (names.size() != 1) return false;  // the one store of the test, opened by the service
    m_mutex.Reset(OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, (L"Global\\" + names[0]).c_str()));
    m_held = m_mutex && WaitForSingleObject(m_mutex.Get(), kWindowMs) == WAIT_OBJECT_0;
    return m_held;
  }
  bool Release() {
    if (!m_held) return false;
    m_held = false;
    return ReleaseMutex(m_mutex.Get()) != FALSE;
  }
  ~StoreLock() { Release(); }

 private:
  ZynKernelHandle m_mutex;
  bool m_held = false;
};

// Every file of the store folder held open as a backup or indexing program holds them: read and
// written by others, but deleted or replaced by none.
class StoreFilesHeld {
 public:
  int Hold() {
    const CString folder = CSectionMgr::StoreFolderPath(L"ZynRec");
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW(folder + L"\\*", &found);
    if (find == INVALID_HANDLE_VALUE) return -1;
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      ZynKernelHandle file(CreateFileW(folder + L"\\" + found.cFileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
      if (file) m_files.push_back(std::move(file));
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return static_cast<int>(m_files.size());
  }
  void Release() { m_files.clear(); }

 private:
  std::vector<ZynKernelHandle> m_files;
};

class Fixture {
 public:
  Fixture() {
    m_folder.SetSetting(11, 0);  // files that cannot be cleaned are deleted
    m_folder.SetSetting(37, 0);  // level 0: every file
    if (!m_folder.StartService()) return;
    const std::wstring out = m_folder / L"onaccess_client.out";
    m_ready = m_folder.RunAs(L"e2e_onaccess_client.exe", L"Zynvg.exe",
                             L"\"" + out + L"\" on \"detect=" + (m_work / L"warmup.com") + L"\"", kClientMs) == 0;
    // The store starts empty: the warm-up file went into it too.
    m_ready = m_ready && m_folder.RunAs(L"viewer_store_client.exe", L"viewer_store_client.exe",
                                        L"\"" + (m_folder / L"empty.out") + L"\" empty", kClientMs) == 0 &&
              StoreItems() == 0;
  }
  // A viewer still running goes with the fixture.
  ~Fixture() {
    if (m_viewer && WaitForSingleObject(m_viewer.Get(), 0) == WAIT_TIMEOUT) TerminateProcess(m_viewer.Get(), 9);
  }
  bool Ready() const { return m_ready; }
  const std::wstring& Folder() const { return m_folder.Path(); }

  std::wstring Answer(const std::wstring& command, std::wistringstream& args) {
    std::wstring a, b, c;
    if (command == L"quarantine") {
      args >> a >> b >> c;
      return Quarantine(a, b == L"noise" ? m_noise : m_eicar, c);
    }
    if (command == L"settle") return Quarantine(L"settle" + std::to_wstring(++m_settled) + L".com", m_eicar, L"").substr(0, 2);
    if (command == L"viewer") {
      if (m_viewer && WaitForSingleObject(m_viewer.Get(), 0) == WAIT_TIMEOUT) return L"fail";
      m_viewer.Reset(m_folder.Start(L"ZynRidad.exe", L""));
      return m_viewer ? L"ok " + std::to_wstring(GetProcessId(m_viewer.Get())) : L"fail";
    }
    if (command == L"ended") return Ended();
    if (command == L"window") return Rect(WaitTitled(Rest(args)));
    if (command == L"client") return ClientOrigin(WaitTitled(Rest(args)));
    if (command == L"gone") return Gone(Rest(args));
    if (command == L"rows") return L"rows " + std::to_wstring(Rows());
    if (command == L"text") {
      args >> a >> b;
      return L"text " + ControlText(a, _wtoi(b.c_str()));
    }
    if (command == L"sha") return L"sha " + ShaOf(Rest(args));
    if (command == L"trusted") return L"trusted " + std::to_wstring(Trusted(Rest(args)));
    if (command == L"items") return L"items " + std::to_wstring(StoreItems());
    if (command == L"mkdir") return CreateDirectoryW(Rest(args).c_str(), nullptr) ? L"ok" : L"fail";
    if (command == L"hold-lock") return m_lock.Hold() ? L"ok" : L"fail";
    if (command == L"release-lock") return m_lock.Release() ? L"ok" : L"fail";
    if (command == L"hold-files") {
      const int held = m_files.Hold();
      return held > 0 ? L"ok " + std::to_wstring(held) : L"fail";
    }
    if (command == L"release-files") {
      m_files.Release();
      return L"ok";
    }
    return L"unknown";
  }

 private:
  static std::wstring Rest(std::wistringstream& args) {
    std::wstring rest;
    std::getline(args >> std::ws, rest);
    return rest;
  }

  std::wstring Quarantine(const std::wstring& name, const std::string& bytes, const std::wstring& subfolder) {
    std::wstring folder = m_work.Path();
    if (!subfolder.empty()) {
      folder += subfolder + L"\\";
      CreateDirectoryW(folder.c_str(), nullptr);
    }
    const std::wstring path = folder + name;
    const int before = StoreItems();
    if (!zyntest::WriteBytes(path, bytes)) return L"fail";
    for (DWORD waited = 0; waited < kHandledMs; waited += 100) {
      if (StoreItems() > before && (!zyntest::Exists(path) || zyntest::ReadBytes(path) != bytes))
        return L"ok " + path + L" " + FromUtf8(Hex(zynviewertest::Sha256(bytes)));
      Sleep(100);
    }
    return L"fail";
  }

  std::wstring Ended() {
    if (!m_viewer) return L"exit none";
    if (WaitForSingleObject(m_viewer.Get(), kWindowMs) != WAIT_OBJECT_0) return L"running";
    DWORD code = 0;
    GetExitCodeProcess(m_viewer.Get(), &code);
    return L"exit " + std::to_wstring(code);
  }

  static std::wstring Rect(HWND window) {
    RECT rect = {};
    if (!window || !GetWindowRect(window, &rect)) return L"none";
    return L"rect " + std::to_wstring(rect.left) + L" " + std::to_wstring(rect.top) + L" " +
           std::to_wstring(rect.right) + L" " + std::to_wstring(rect.bottom);
  }

  static std::wstring ClientOrigin(HWND window) {
    POINT origin = {};
    if (!window || !ClientToScreen(window, &origin)) return L"none";
    return L"at " + std::to_wstring(origin.x) + L" " + std::to_wstring(origin.y);
  }

  static std::wstring Gone(const std::wstring& title) {
    for (DWORD waited = 0; waited < kWindowMs; waited += 50) {
      if (!FindTitled(title)) return L"gone";
      Sleep(50);
    }
    return L"shown";
  }

  static int Rows() {
    const HWND main = FindTitled(L"Zyn杀毒文件恢复区");
    const HWND list = main ? GetDlgItem(main, 1000) : nullptr;
    return list ? static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) : -1;
  }

  static std::wstring ControlText(const std::wstring& title, int id) {
    const HWND window = FindTitled(title);
    const HWND control = window ? GetDlgItem(window, id) : nullptr;
    wchar_t text[512] = {};
    if (control) SendMessageW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
    return text;
  }

  static std::wstring ShaOf(const std::wstring& path) {
    if (!zyntest::Exists(path)) return L"none";
    return FromUtf8(Hex(zynviewertest::Sha256(zyntest::ReadBytes(path))));
  }

  // Whether the path is on the program folder's trusted list, as the store client staged there
  // reads it.
  int Trusted(const std::wstring& path) const {
    const std::wstring out = m_folder / L"trusted.out";
    if (m_folder.RunAs(L"viewer_store_client.exe", L"viewer_store_client.exe",
                       L"\"" + out + L"\" \"trusted=" + path + L"\"", kClientMs) != 0)
      return -1;
    const std::vector<std::wstring> lines = zyne2e::LinesOf(zyne2e::ReadUtf8File(out), L"TRUSTED ");
    return lines.size() == 1 && lines[0] == path + L" 1" ? 1 : 0;
  }

  ServiceFolder m_folder;
  WorkFolder m_work{L"zyn_viewer_window", true};
  bool m_ready = false;
  int m_settled = 0;
  ZynKernelHandle m_viewer;
  StoreLock m_lock;
  StoreFilesHeld m_files;
  const std::string m_eicar = enginetest::EicarBytes();
  const std::string m_noise = enginetest::WithPattern(enginetest::NoiseBytes(65536, 7), 30000);
};

}  // namespace

int wmain() {
  Fixture fixture;
  WriteUtf8Line(stdout, fixture.Ready() ? L"ready " + fixture.Folder() : L"fail the service did not start protection");
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::wistringstream args(FromUtf8(line));
    std::wstring command;
    args >> command;
    if (command == L"quit") break;
    WriteUtf8Line(stdout, fixture.Answer(command, args));
  }
  return 0;
}
