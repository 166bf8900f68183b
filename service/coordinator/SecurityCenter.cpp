/*
 * Builds the product's antivirus entry and writes it to, or removes it from, the Security Center
 * namespaces that the running system reads. The short overloads gather the real inputs (system
 * version, executable, WMI access) and pass them to the overloads taking ISecurityCenterWmi, which
 * hold the logic and accept any implementation of it. Registration and removal both identify the
 * entry by kSecurityCenterInstanceGuid, so a changed identifier would leave an entry stored
 * earlier behind. An exception during the WMI calls becomes FALSE.
 */
#include "SecurityCenter.h"

#include <SystemFunctions.h>

#include "WmiSecurityCenter.h"

const wchar_t kSecurityCenterInstanceGuid[] = L"{D737F2DE-FA43-4036-AF5B-911612E2D674}";

namespace {

WmiProperty Text(const wchar_t* name, const std::wstring& value) {
  return WmiProperty{name, WmiProperty::Type::kString, value, 0, false};
}
WmiProperty Number(const wchar_t* name, DWORD value) {
  return WmiProperty{name, WmiProperty::Type::kUInt32, std::wstring(), value, false};
}
WmiProperty Flag(const wchar_t* name, bool value) {
  return WmiProperty{name, WmiProperty::Type::kBoolean, std::wstring(), 0, value};
}

// The key in this path has to equal the instanceGuid property that PropertiesFor writes, or the
// deletion finds nothing. The space only selects the namespace part: kSecurityCenter2 gives
// \\.\ROOT\securitycenter2 before the colon.
std::wstring ObjectPath(SecurityCenterNamespace space) {
  const wchar_t* root =
      space == SecurityCenterNamespace::kSecurityCenter2 ? L"securitycenter2" : L"securitycenter";
  return std::wstring(L"\\\\.\\ROOT\\") + root + L":AntiVirusProduct.instanceGuid=\"" +
         kSecurityCenterInstanceGuid + L"\"";
}

// Remembers the outcome of the last operation that ran.
void Note(WmiWriteResult result, WmiWriteResult* last) {
  // A namespace that was not reached must not hide an earlier outcome: kFailed followed by kNotRun
  // stays kFailed.
  if (result != WmiWriteResult::kNotRun) *last = result;
}

}  // namespace

DWORD SecurityCenterEntry::ProductState(bool protectionOn, bool upToDate) {
  // Protection off outweighs the update state, so an outdated library gives 0x70000 here too; with
  // protection on, being outdated adds 0x10 to 0x71000.
  if (!protectionOn) return 0x70000;
  return upToDate ? 0x71000 : 0x71010;
}

SecurityCenterEntry SecurityCenterEntry::ForThisProduct(bool protectionOn, bool upToDate) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  CString version;
  GetFileVersionString(path, version);
  // The values reach the fields by position, and swapped bools would still compile. The literal
  // true is notifiedTheUser, the literal false wantsNotifications.
  return SecurityCenterEntry{L"Zyn安全中心",
                             L"Zyn杀毒",
                             kSecurityCenterInstanceGuid,
                             protectionOn,
                             path,
                             true,
                             ProductState(protectionOn, upToDate),
                             upToDate,
                             false,
                             static_cast<LPCWSTR>(version)};
}

std::vector<WmiProperty> SecurityCenterEntry::PropertiesFor(SecurityCenterNamespace space) const {
  std::vector<WmiProperty> properties = {
      Text(L"displayName", displayName),
      Text(L"instanceGuid", instanceGuid),
      Text(L"pathToSignedProductExe", productPath),
      Text(L"pathToSignedReportingExe", productPath),
  };
  // securitycenter2 takes the protection and update states packed into one number, securitycenter
  // as two separate flags.
  if (space == SecurityCenterNamespace::kSecurityCenter2) {
    properties.push_back(Number(L"productState", productState));
  } else {
    properties.push_back(Flag(L"productWantsWscNotifications", wantsNotifications));
    properties.push_back(Flag(L"productHasNotifiedUser", notifiedTheUser));
    properties.push_back(Text(L"companyName", companyName));
    properties.push_back(Flag(L"onAccessScanningEnabled", onAccessScanningEnabled));
    properties.push_back(Flag(L"productUptoDate", upToDate));
    properties.push_back(Text(L"versionNumber", versionNumber));
  }
  return properties;
}

SecurityCenterSystem SecurityCenterSystem::Current() {
  return SecurityCenterSystem{IsWindowsXpOr2003() != FALSE, IsVistaOrLater()};
}

BOOL IsWindowsXpOr2003() {
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExW(&version)) return FALSE;
#pragma GCC diagnostic pop
  // Versions 5.1 and 5.2 pass; 5.0 (Windows 2000) and 6.x do not.
  return version.dwMajorVersion == 5 && version.dwMinorVersion != 0 ? TRUE : FALSE;
}

BOOL RegisterSecurityCenter(ISecurityCenterWmi& wmi, const SecurityCenterSystem& system,
                            const SecurityCenterEntry& entry) {
  if (!system.xpOr2003 && !system.vistaOrLater) return TRUE;  // no Security Center to tell
  try {
    WmiWriteResult last = WmiWriteResult::kNotRun;
    if (system.vistaOrLater) {
      const SecurityCenterNamespace space = SecurityCenterNamespace::kSecurityCenter2;
      Note(wmi.WriteProduct(space, entry.instanceGuid, entry.PropertiesFor(space)), &last);
    }
    // Written on both kinds of system and last, so on NT 6 this outcome replaces that of
    // securitycenter2 unless it is kNotRun.
    const SecurityCenterNamespace space = SecurityCenterNamespace::kSecurityCenter;
    Note(wmi.WriteProduct(space, entry.instanceGuid, entry.PropertiesFor(space)), &last);
    return last != WmiWriteResult::kFailed ? TRUE : FALSE;
  } catch (...) {
    return FALSE;
  }
}

BOOL UnregisterSecurityCenter(ISecurityCenterWmi& wmi, const SecurityCenterSystem& system) {
  if (!system.xpOr2003 && !system.vistaOrLater) return TRUE;
  try {
    WmiWriteResult last = WmiWriteResult::kNotRun;
    // The order is the reverse of registration: on NT 6 the deletion from securitycenter2 decides
    // the result if it ran.
    Note(wmi.DeleteProduct(SecurityCenterNamespace::kSecurityCenter,
                           ObjectPath(SecurityCenterNamespace::kSecurityCenter)),
         &last);
    if (system.vistaOrLater)
      Note(wmi.DeleteProduct(SecurityCenterNamespace::kSecurityCenter2,
                             ObjectPath(SecurityCenterNamespace::kSecurityCenter2)),
           &last);
    return last != WmiWriteResult::kFailed ? TRUE : FALSE;
  } catch (...) {
    return FALSE;
  }
}

BOOL RegisterSecurityCenter(BOOL protectionOn, BOOL upToDate) {
  CWmiSecurityCenter wmi;
  return RegisterSecurityCenter(
      wmi, SecurityCenterSystem::Current(),
      SecurityCenterEntry::ForThisProduct(protectionOn != FALSE, upToDate != FALSE));
}

BOOL UnregisterSecurityCenter() {
  CWmiSecurityCenter wmi;
  return UnregisterSecurityCenter(wmi, SecurityCenterSystem::Current());
}
