/*
 * Keeps the options as numbered keys of setting.ini, with a table that ties each numeric key to
 * its member. The constructor sets defaults and then calls Load, which overwrites those whose keys
 * are present, so a missing file leaves the defaults standing. Load and Save walk the same keys
 * through ForEachStoredKey and differ in the two callbacks they pass. Save also carries the
 * messenger option over to the registry.
 */
#include "ProtectSettings.h"

#include <ZBProgramPath.h>

#include <cwchar>
#include <iterator>

namespace {

const WCHAR kSection[] = L"app";
// Returned for an absent key: no stored value can hold a line feed.
const WCHAR kAbsent[] = L"\n";
// Room for any 64-bit number: the longest, -9223372036854775808, has 20 characters.
const DWORD kNumberChars = 32;
const DWORD kTextChars = 512;
const DWORD kTextRetryAbove = 504;
const DWORD kLongTextChars = 4096;
// The walk in ForEachStoredKey ends here, so a higher key added to the table is neither loaded nor
// saved until this is raised.
const int kLastKey = 50;

struct NumericKey {
  int key;
  int CProtectSettings::*member;
};

// The numbers 3, 6 and 8 have no member and are skipped by the walk; 20 to 23 are texts and belong
// to TextMember.
const NumericKey kNumericKeys[] = {
    {0, &CProtectSettings::m_nProtectionOn},
    {1, &CProtectSettings::m_nGuardOption1},
    {2, &CProtectSettings::m_nGuardOption2},
    {4, &CProtectSettings::m_nGuardOption3},
    {5, &CProtectSettings::m_tLastFullScan},
    {7, &CProtectSettings::m_nUpdateMode},
    {9, &CProtectSettings::m_nListedExtensionsOnly},
    {10, &CProtectSettings::m_nManualHandling},
    {11, &CProtectSettings::m_nKeepUncleaned},
    {12, &CProtectSettings::m_nNoShutdownAfterScan},
    {13, &CProtectSettings::m_nScanMemory},
    {14, &CProtectSettings::m_nOption14},
    {15, &CProtectSettings::m_nScanBootSector},
    {16, &CProtectSettings::m_nScanRootkits},
    {17, &CProtectSettings::m_nScanHeuristics},
    {18, &CProtectSettings::m_nProgramFilesOnly},
    {19, &CProtectSettings::m_nScanArchives},
    {24, &CProtectSettings::m_nScheduleOn},
    {25, &CProtectSettings::m_nScheduleKind},
    {26, &CProtectSettings::m_nDailyTime},
    {27, &CProtectSettings::m_nWeekday},
    {28, &CProtectSettings::m_nWeeklyTime},
    {29, &CProtectSettings::m_nMonthDay},
    {30, &CProtectSettings::m_nMonthlyTime},
    {31, &CProtectSettings::m_nLibraryUpToDate},
    {32, &CProtectSettings::m_tLastUpdate},
    {33, &CProtectSettings::m_nValue33},
    {34, &CProtectSettings::m_nValue34},
    {35, &CProtectSettings::m_nValue35},
    {36, &CProtectSettings::m_nValue36},
    {37, &CProtectSettings::m_nLevel},
    {38, &CProtectSettings::m_nFirstStart},
    {39, &CProtectSettings::m_nScanMessengerFiles},
    {40, &CProtectSettings::m_nScanRemovableDrives},
    {41, &CProtectSettings::m_nAutoGameMode},
    {42, &CProtectSettings::m_nStartupMarker},
    {43, &CProtectSettings::m_nKeep30Days},
    {44, &CProtectSettings::m_nUpdateTime},
    {45, &CProtectSettings::m_nScheduleQuick},
    {46, &CProtectSettings::m_nStartAtLogon},
    {47, &CProtectSettings::m_nUserSwitchedOn},
    {48, &CProtectSettings::m_nGameMode},
    {49, &CProtectSettings::m_nOtherAntivirus},
    {50, &CProtectSettings::m_nUacStepDone},
};

CString KeyName(int key) {
  CString name;
  name.Format(L"%d", key);
  return name;
}

bool IsUnsignedKey(int key) { return key >= 33 && key <= 36; }

// A time of day between 8:00 and 23:59, (minute << 16) | hour, from the tick counter.
int RandomUpdateTime() {
  // A tick count of 125 gives minute 5 and hour 8 + 13 = 21, so 21:05, stored as (5 << 16) | 21 =
  // 327701. The mask keeps the hour between 8 and 23.
  const DWORD minute = GetTickCount() % 60;
  const DWORD hour = 8 + (GetTickCount() & 15);
  return static_cast<int>((minute << 16) | hour);
}

// The text of `key`, read with a buffer of `chars`; false when the key is absent.
bool ReadProfileText(LPCWSTR file, LPCWSTR section, LPCWSTR key, DWORD chars, CString& text,
                     DWORD* length) {
  *length = GetPrivateProfileStringW(section, key, kAbsent, text.GetBuffer(chars), chars, file);
  text.ReleaseBuffer(static_cast<int>(*length));
  // A key that exists without a text yields an empty string and counts as present, so it replaces
  // the default.
  return text != kAbsent;
}

}  // namespace

CString GetModuleFolder(HMODULE module) { return ZBGetModuleFolder(module).c_str(); }

// The full path matters: the profile functions look for a bare file name in the Windows folder.
CString GetSettingIniPath() { return GetModuleFolder() + L"setting.ini"; }

BOOL ReadSettingInt(LPCWSTR file, LPCWSTR key, LONGLONG* value, LPCWSTR section) {
  CString text;
  DWORD length = 0;
  if (!ReadProfileText(file, section, key, kNumberChars, text, &length))
    return FALSE;
  *value = _wtoi64(text);
  return TRUE;
}

BOOL WriteSettingInt(LPCWSTR file, LPCWSTR key, LONGLONG value, LPCWSTR section) {
  CString text;
  text.Format(L"%I64d", value);
  return WritePrivateProfileStringW(section, key, text, file);
}

// The times pack minute and hour, so the default 12 is 12:00; weekday 5 is Friday and month day 0
// is the first. While key "44" is absent from the file, each new record draws its own update time,
// and a Save fixes it.
CProtectSettings::CProtectSettings(BOOL light)
    : m_nProtectionOn(0),
      m_nUserSwitchedOn(0),
      m_nGuardOption1(1),
      m_nGuardOption2(1),
      m_nGuardOption3(1),
      m_nScanMessengerFiles(1),
      m_nScanRemovableDrives(1),
      m_tLastFullScan(0),
      m_tLastUpdate(0),
      m_nUpdateMode(0),
      m_nListedExtensionsOnly(1),
      m_nManualHandling(0),
      m_nKeepUncleaned(1),
      m_nNoShutdownAfterScan(1),
      m_nScanMemory(1),
      m_nOption14(1),
      m_nScanBootSector(1),
      m_nScanRootkits(0),
      m_nScanHeuristics(1),
      m_nProgramFilesOnly(0),
      m_nScanArchives(0),
      m_nScheduleOn(0),
      m_nScheduleKind(0),
      m_nDailyTime(12),
      m_nWeekday(5),
      m_nWeeklyTime(12),
      m_nMonthDay(0),
      m_nMonthlyTime(12),
      m_nUpdateTime(RandomUpdateTime()),
      m_nStartAtLogon(1),
      m_nScheduleQuick(1),
      m_nLevel(2),
      m_bLight(light),
      m_nLibraryUpToDate(1),
      m_nValue34(0),
      m_nValue33(0),
      m_nValue36(0),
      m_nValue35(0),
      m_nFirstStart(1),
      m_nStartupMarker(1),
      m_nGameMode(0),
      m_nAutoGameMode(1),
      m_bGameModeByHand(0),
      m_nScanFrame(0),
      m_nUpdateFrame(0),
      m_nKeep30Days(1),
      m_nOtherAntivirus(0),
      m_nUacStepDone(0),
      m_nSOSequence(0) {
  // Runs after the initialisers because absent keys keep what those set, and IsStored needs
  // m_bLight.
  Load();
  m_bGameModeByHand = 0;
}

int* CProtectSettings::NumericMember(int key) {
  for (const NumericKey& entry : kNumericKeys) {
    if (entry.key == key)
      return &(this->*entry.member);
  }
  return nullptr;
}

CString* CProtectSettings::TextMember(int key) {
  CString* texts[] = {&m_strText20, &m_strText21, &m_strText22, &m_strText23};
  // Key 22 gives texts[2]; the range is tested before the index is used.
  return key >= 20 && key < 20 + static_cast<int>(std::size(texts)) ? texts[key - 20] : nullptr;
}

bool CProtectSettings::IsStored(int key) const {
  // A light record leaves these keys in the file as they are, so its Save cannot overwrite them
  // with the defaults it holds.
  const bool fullOnly = key == 5 || key == 7 || (key >= 12 && key <= 19);
  return !(m_bLight && fullOnly);
}

template <typename OnText, typename OnNumber>
void CProtectSettings::ForEachStoredKey(OnText onText, OnNumber onNumber) {
  for (int key = 0; key <= kLastKey; ++key) {
    if (!IsStored(key))
      continue;
    const CString name = KeyName(key);
    // A number with neither a text nor a numeric member falls through both tests, and no callback
    // is made for it.
    if (CString* text = TextMember(key))
      onText(name, *text);
    else if (int* member = NumericMember(key))
      onNumber(key, name, *member);
  }
}

void CProtectSettings::Load() {
  const CString file = GetSettingIniPath();
  ForEachStoredKey(
      [&](const CString& name, CString& text) {
        CString value;
        DWORD length = 0;
        if (!ReadProfileText(file, kSection, name, kTextChars, value, &length))
          return;
        // A text cut to the 512-character buffer reports a length of 511, which is above the limit
        // of 504, so it is read again with room for 4096. A text of 300 characters is kept from
        // the first read.
        if (length > kTextRetryAbove)
          ReadProfileText(file, kSection, name, kLongTextChars, value, &length);
        text = value;
      },
      [&](int, const CString& name, int& member) {
        LONGLONG value = 0;
        if (ReadSettingInt(file, name, &value, kSection))
          member = static_cast<int>(value);
      });
}

void CProtectSettings::Save() {
  const CString file = GetSettingIniPath();
  ForEachStoredKey(
      [&](const CString& name, CString& text) {
        WritePrivateProfileStringW(kSection, name, text, file);
      },
      [&](int key, const CString& name, int& member) {
        // Widening through DWORD keeps the sign out of the file: a member of -1 is written as
        // 4294967295, and Load's cast to int turns that back into -1. Other keys would store -1 as
        // it is.
        const LONGLONG value = IsUnsignedKey(key)
                                   ? static_cast<LONGLONG>(static_cast<DWORD>(member))
                                   : static_cast<LONGLONG>(member);
        WriteSettingInt(file, name, value, kSection);
      });
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, file);
  WriteMessengerValues();
}

// MSN Messenger's virus-scanner values, when Messenger is installed for this user.
void CProtectSettings::WriteMessengerValues() const {
  HKEY key = nullptr;
  // The key is opened, not created, so a user without Messenger gets no values.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\MSNMessenger", 0,
                    KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return;
  // Any nonzero option is written as 1.
  const DWORD enabled = m_nScanMessengerFiles != 0 ? 1 : 0;
  RegSetValueExW(key, L"AVEnbl", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enabled),
                 sizeof enabled);
  // When the option is off, the stored program path is left as it was; just the switch above
  // changes.
  if (enabled) {
    WCHAR path[MAX_PATH] = {};
    // One character less than the zeroed buffer holds, so the path is terminated even when it is
    // cut.
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH - 1);
    CString quoted;
    quoted.Format(L"\"%s\"", path);
    // The size is in bytes: two for each path character, four for the two quotes and two for the
    // terminator. A path of 20 characters gives 46.
    RegSetValueExW(key, L"AntiVirus", 0, REG_BINARY, reinterpret_cast<const BYTE*>(
                       static_cast<LPCWSTR>(quoted)), 2 * length + 6);
  }
  RegCloseKey(key);
}
