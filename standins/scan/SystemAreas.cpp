/*
 * Turns a process snapshot and four Run key reads into lists of SystemObject entries. Process ids
 * become image paths through ImageOf and are listed once each, while registry values are expanded
 * and then cut down by ProgramOfCommand to a file that exists. What cannot be opened or resolved
 * is left out without an error, so either list may come back empty. Nothing is kept between calls.
 */
#include "SystemAreas.h"

#include <windows.h>
// after windows.h
#include <tlhelp32.h>

#include <set>

#include "ThreatScanner.h"

namespace scanengine {

namespace {

const wchar_t kPrefix[] = THREATSCANNER_SYSTEM_TARGET L"=>";

struct NoCaseLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const { return lstrcmpiW(a.c_str(), b.c_str()) < 0; }
};

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring ImageOf(DWORD pid) {
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return {};
  wchar_t path[MAX_PATH];
  DWORD length = MAX_PATH;
  const BOOL ok = QueryFullProcessImageNameW(process, 0, path, &length);
  CloseHandle(process);
  return ok ? std::wstring(path, length) : std::wstring();
}

std::wstring Expand(const std::wstring& text) {
  wchar_t out[2048];
  const DWORD length = ExpandEnvironmentStringsW(text.c_str(), out, ARRAYSIZE(out));
  // The returned length counts the terminator, so 2048 still fits. A failed or longer expansion
  // falls back to the text as it was given.
  return length > 0 && length <= ARRAYSIZE(out) ? std::wstring(out) : text;
}

void AddRunKey(HKEY root, const wchar_t* rootName, const wchar_t* subkey, std::vector<SystemObject>& out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  for (DWORD index = 0;; ++index) {
    wchar_t value[256];
    DWORD valueLength = ARRAYSIZE(value);
    wchar_t data[1024];
    // One character is held back because registry strings need not be stored with a terminator. At
    // most 2046 bytes arrive, so the terminator written below lands at index 1023 at the latest.
    DWORD dataBytes = sizeof(data) - sizeof(wchar_t);
    DWORD type = 0;
    const LONG status = RegEnumValueW(key, index, value, &valueLength, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &dataBytes);
    if (status == ERROR_NO_MORE_ITEMS) break;
    // A value whose name or data outgrows the buffers also ends up here and is passed over, and
    // the enumeration goes on with the next index.
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
    data[dataBytes / sizeof(wchar_t)] = L'\0';
    const std::wstring program = ProgramOfCommand(Expand(data));
    if (program.empty()) continue;
    out.push_back(SystemObject{kObjectRegistry,
                               std::wstring(kPrefix) + rootName + L"\\" + subkey + L"=>" + value + L"=>" + program,
                               program});
  }
  RegCloseKey(key);
}

}  // namespace

std::wstring ProgramOfCommand(const std::wstring& command) {
  if (!command.empty() && command[0] == L'"') {
    const size_t close = command.find(L'"', 1);
    const std::wstring program = command.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
    return IsFile(program) ? program : std::wstring();
  }
  // Unquoted paths may hold blanks, so the longest candidate goes first: "C:\My App\a.exe /s" is
  // tried whole, then as "C:\My App\a.exe", which is taken if that file exists.
  for (size_t end = command.size(); end > 0;) {
    const std::wstring program = command.substr(0, end);
    if (IsFile(program)) return program;
    const size_t blank = command.rfind(L' ', end - 1);
    if (blank == std::wstring::npos) break;
    end = blank;
  }
  return {};
}

std::vector<SystemObject> ProcessImages() {
  std::vector<SystemObject> out;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return out;
  std::set<std::wstring, NoCaseLess> seen;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the structure's size is set beforehand.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    const std::wstring image = ImageOf(entry.th32ProcessID);
    // Many processes can share one image; the set ignores case, so the file is listed for the
    // first of them only.
    if (image.empty() || !seen.insert(image).second) continue;
    out.push_back(SystemObject{kObjectProcess, std::wstring(kPrefix) + image + L" (disk)", image});
  }
  CloseHandle(snapshot);
  return out;
}

std::vector<SystemObject> RunKeyPrograms() {
  std::vector<SystemObject> out;
  const wchar_t* const keys[] = {L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                 L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"};
  for (const wchar_t* key : keys) {
    AddRunKey(HKEY_LOCAL_MACHINE, L"HKEY_LOCAL_MACHINE", key, out);
    AddRunKey(HKEY_CURRENT_USER, L"HKEY_CURRENT_USER", key, out);
  }
  return out;
}

}  // namespace scanengine
