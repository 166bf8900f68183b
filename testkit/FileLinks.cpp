/*
 * Makes, moves and removes folder links in one of two ways, chosen at run time. If kernel32 offers
 * Wine's name conversion, the paths are turned into Unix names and ln, mv or rm does the work;
 * otherwise the Windows calls do. Both ways of making or moving a link count as done only when the
 * new path shows up as a reparse point.
 */
#include "FileLinks.h"

#include <windows.h>

#include <vector>

#include "ZynHandle.h"

namespace zyntest {

namespace {

using UnixNameFn = char*(CDECL*)(LPCWSTR);

// The failure value has all bits set, so it must be ruled out before the bit test, or a missing
// path would pass for a link.
bool IsLink(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The Unix name of a Windows path, under Wine; empty elsewhere.
std::string UnixName(const std::wstring& path) {
  const auto unixName = ZynGetProc<UnixNameFn>(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
  if (unixName == nullptr) return std::string();
  char* name = unixName(path.c_str());
  if (name == nullptr) return std::string();
  const std::string result(name);
  // Wine allocates the name on the process heap and leaves it to the caller to free; the string
  // above already holds a copy.
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

// Runs a Unix program under Wine (its arguments split at blanks) and waits until `done` holds.
template <typename Done>
bool RunUnix(std::string commandLine, Done done) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);  // a Unix process cannot be waited for: its effect is
  // Checks up to 100 times at 50 ms intervals, about five seconds, and stops as soon as the effect
  // shows.
  for (int waited = 0; waited < 100 && !done(); ++waited) Sleep(50);
  return done();
}

}  // namespace

bool MakeFolderLink(const std::wstring& link, const std::wstring& target) {
  const std::string unixLink = UnixName(link), unixTarget = UnixName(target);
  if (unixLink.empty() || unixTarget.empty())
    return CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) && IsLink(link);
  // The command line is split at blanks, so a path with a blank would reach ln as two arguments.
  if (unixLink.find(' ') != std::string::npos || unixTarget.find(' ') != std::string::npos) return false;
  return RunUnix("/bin/ln -s " + unixTarget + " " + unixLink, [&] { return IsLink(link); });
}

void RemoveFolderLink(const std::wstring& link) {
  if (!IsLink(link)) return;
  const std::string unixLink = UnixName(link);
  if (unixLink.empty() || unixLink.find(' ') != std::string::npos) {
    // On a link to a folder this call removes the link and leaves the folder it points to.
    RemoveDirectoryW(link.c_str());
    return;
  }
  // Without a recursive option rm deletes a link but refuses a real folder.
  RunUnix("/bin/rm -f " + unixLink, [&] { return GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES; });
}

bool MoveFolderLink(const std::wstring& link, const std::wstring& target) {
  if (!IsLink(link)) return false;
  const std::string unixLink = UnixName(link), unixTarget = UnixName(target);
  if (unixLink.empty() || unixTarget.empty()) return MoveFileExW(link.c_str(), target.c_str(), 0) && IsLink(target);
  if (unixLink.find(' ') != std::string::npos || unixTarget.find(' ') != std::string::npos) return false;
  return RunUnix("/bin/mv -n " + unixLink + " " + unixTarget, [&] { return IsLink(target); });
}

}  // namespace zyntest
