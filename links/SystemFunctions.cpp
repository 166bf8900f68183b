/*
 * Answers small questions about files, the system and the connection, and turns the engine's
 * registry-item texts into texts to show. The functions stand alone and share nothing but a few
 * prefix constants. The message filter and the machine id are looked up by name at run time, so a
 * system or program folder without them gives a fallback result instead of a program that cannot
 * start.
 */
#include "SystemFunctions.h"

#include <wininet.h>

#include <vector>

#include "ProtectSettings.h"
#include "ZynHandle.h"

namespace {

const DWORD kMaxVersionInfo = 16383;
const WCHAR kSystemPrefix[] = L"<System>=>";
const WCHAR kSystemKeyPrefix[] = L"<System>=>HKEY_";
const WCHAR kArrow[] = L"=>";

bool EndsWith(const CString& text, LPCWSTR suffix) {
  const int length = static_cast<int>(wcslen(suffix));
  return text.GetLength() >= length && text.Right(length) == suffix;
}

bool RemoveSuffix(CString& text, LPCWSTR suffix) {
  if (!EndsWith(text, suffix))
    return false;
  text = text.Left(text.GetLength() - static_cast<int>(wcslen(suffix)));
  return true;
}

// Where the display text of a registry item begins.
int DisplayStart(const CString& item) {
  // With "<System>=>HKEY_X=>Name" the search starts at 15, finds the second arrow at 16 and
  // returns 18, where "Name" begins. Without a second arrow the key path itself is shown, from 10.
  const int systemKey = static_cast<int>(wcslen(kSystemKeyPrefix));
  const int system = static_cast<int>(wcslen(kSystemPrefix));
  if (item.Left(systemKey) == kSystemKeyPrefix) {
    const int arrow = item.Find(kArrow, systemKey);
    return arrow >= 0 ? arrow + 2 : system;
  }
  return item.Left(system) == kSystemPrefix ? system : 0;
}

}  // namespace

BOOL GetFileVersionString(LPCWSTR path, CString& version) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &handle);
  if (size == 0 || size > kMaxVersionInfo)
    return FALSE;
  std::vector<BYTE> info(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  if (!GetFileVersionInfoW(path, 0, size, info.data()) ||
      !VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) ||
      fixed == nullptr || fixedSize < sizeof(VS_FIXEDFILEINFO))
    return FALSE;
  // Each 32-bit half packs two 16-bit numbers: a dwFileVersionMS of 0x000A0002 gives "10.2".
  version.Format(L"%d.%d.%d.%d", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                 HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
  return TRUE;
}

bool IsVistaOrLater() {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExW(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT &&
         info.dwMajorVersion > 5;
}

BOOL IsInternetConnected() {
  DWORD flags = 0;
  const DWORD kConnected =
      INTERNET_CONNECTION_MODEM | INTERNET_CONNECTION_LAN | INTERNET_CONNECTION_PROXY;
  return InternetGetConnectedState(&flags, 0) && (flags & kConnected) != 0;
}

// "C:\a.exe [x] (disk)=>b" gives the short text "C:\a.exe" and the full text "C:\a.exe=>b": the
// part from the first arrow on is set aside, the rest is trimmed, then both are joined again.
BOOL CleanRegistryItemText(LPCWSTR item, CString& shortText, CString& fullText) {
  if (item == nullptr)
    return FALSE;
  const CString whole(item);
  shortText = whole.Mid(DisplayStart(whole));
  CString tail;
  const int arrow = shortText.Find(kArrow);
  if (arrow > 0) {
    tail = shortText.Mid(arrow);
    shortText = shortText.Left(arrow);
  }
  // Each marker is tried once, in this order, and the call stands before the || so that it runs
  // even after an earlier match. "x (disk) (memory dump)" therefore loses both markers, "x (memory
  // dump) (disk)" only the last.
  bool removed = RemoveSuffix(shortText, L" (memory dump)");
  removed = RemoveSuffix(shortText, L" (full dump)") || removed;
  removed = RemoveSuffix(shortText, L" (disk)") || removed;
  if (removed && EndsWith(shortText, L"]")) {
    const int blank = shortText.ReverseFind(L' ');
    if (blank > 0)
      shortText = shortText.Left(blank);
  }
  fullText = shortText + tail;
  return TRUE;
}

BOOL AllowWindowMessages(const UINT* messages, UINT count, BOOL add) {
  if (messages == nullptr || count == 0)
    return FALSE;
  using ChangeFilter = BOOL(WINAPI*)(UINT, DWORD);
  const ZynModule user32(LoadLibraryW(L"user32.dll"));
  const auto change = user32 ? ZynGetProc<ChangeFilter>(user32.Get(), "ChangeWindowMessageFilter") : nullptr;
  if (change == nullptr)
    return FALSE;
  const DWORD action = add ? 1 /* MSGFLT_ADD */ : 2 /* MSGFLT_REMOVE */;
  // Results for single messages are not collected: TRUE means the filter function was found and
  // called for the whole list.
  for (UINT i = 0; i < count; ++i)
    change(messages[i], action);
  return TRUE;
}

BOOL GetMachineId(CString& id) {
  // Set first, so that every path that gets no id leaves the zeros in place.
  id = CString(L'0', 32);
  using GetCID = BOOL(WINAPI*)(DWORD, LPWSTR, DWORD);
  const ZynModule library(LoadLibraryW(GetModuleFolder() + L"Zynverify.dll"));
  const auto getCid = library ? ZynGetProc<GetCID>(library.Get(), "GetCIDW") : nullptr;
  if (getCid == nullptr)
    return TRUE;
  WCHAR buffer[64] = {};
  if (getCid(0, buffer, 64)) {
    buffer[63] = 0;
    id = buffer;
  }
  return TRUE;
}

CString GetPluginsFolder() { return GetModuleFolder() + L"Plugins"; }
