// The shared options record kept in setting.ini [app] of the program folder, and the
// program-folder function every path of the suite is built from.
#pragma once

#include <afx.h>

// Folder of `module` (null: the running program) as a long path with a trailing backslash.
CString GetModuleFolder(HMODULE module = nullptr);

// Program folder + "setting.ini".
CString GetSettingIniPath();

// Reads one numeric key: 1 and *value when the key is present (its text parsed as a signed
// decimal number, 0 when it is none), 0 and *value untouched when it is absent.
BOOL ReadSettingInt(LPCWSTR file, LPCWSTR key, LONGLONG* value, LPCWSTR section = L"app");

// Writes `value` as decimal text; the result of WritePrivateProfileStringW.
BOOL WriteSettingInt(LPCWSTR file, LPCWSTR key, LONGLONG value, LPCWSTR section = L"app");

// The user's options. Numeric members hold keys "0" to "50" of setting.ini [app] (the key is
// named beside each); a light record neither loads nor saves keys "5", "7" and "12" to "19".
class CProtectSettings {
 public:
  explicit CProtectSettings(BOOL light = FALSE);
  ~CProtectSettings() = default;

  void Load();
  // Writes every key, flushes the profile cache and sets the MSN Messenger scanner values.
  void Save();

  int m_nProtectionOn;          // "0"  real-time protection switched on
  int m_nUserSwitchedOn;        // "47" the user has switched protection on before
  int m_nGuardOption1;          // "1"
  int m_nGuardOption2;          // "2"  handed to the filter driver's scanners
  int m_nGuardOption3;          // "4"  driver option 0x2000107 is its negation
  int m_nScanMessengerFiles;    // "39" also decides the MSN Messenger values
  int m_nScanRemovableDrives;   // "40"
  int m_tLastFullScan;          // "5"  time_t
  int m_tLastUpdate;            // "32" time_t
  int m_nUpdateMode;            // "7"  0 automatic, 1 manual, 2 daily at m_nUpdateTime
  int m_nListedExtensionsOnly;  // "9"
  int m_nManualHandling;        // "10" 0 = threats found on access are handled automatically
  int m_nKeepUncleaned;         // "11" with "10" at 0: 0 = delete what cannot be cleaned
  int m_nNoShutdownAfterScan;   // "12"
  int m_nScanMemory;            // "13"
  int m_nOption14;              // "14" kept and saved
  int m_nScanBootSector;        // "15"
  int m_nScanRootkits;          // "16"
  int m_nScanHeuristics;        // "17"
  int m_nProgramFilesOnly;      // "18"
  int m_nScanArchives;          // "19"
  int m_nScheduleOn;            // "24"
  int m_nScheduleKind;          // "25" 0 daily, 1 weekly, 2 monthly
  int m_nDailyTime;             // "26" (minute << 16) | hour
  int m_nWeekday;               // "27" 0 = Sunday
  int m_nWeeklyTime;            // "28"
  int m_nMonthDay;              // "29" day of the month minus 1
  int m_nMonthlyTime;           // "30"
  int m_nUpdateTime;            // "44" (minute << 16) | hour
  int m_nStartAtLogon;          // "46"
  int m_nScheduleQuick;         // "45" 1 quick, anything else full
  CString m_strText20;          // "20"
  CString m_strText21;          // "21"
  CString m_strText22;          // "22"
  CString m_strText23;          // "23"
  int m_nLevel;                 // "37" on-access protection level 0 to 2
  BOOL m_bLight;
  int m_nLibraryUpToDate;       // "31"
  int m_nValue34;               // "34" kept and saved, unsigned
  int m_nValue33;               // "33" kept and saved, unsigned
  int m_nValue36;               // "36" kept and saved, unsigned
  int m_nValue35;               // "35" kept and saved, unsigned
  int m_nFirstStart;            // "38"
  int m_nStartupMarker;         // "42"
  int m_nGameMode;              // "48" do-not-disturb mode on
  int m_nAutoGameMode;          // "41"
  int m_bGameModeByHand;        // not stored: do-not-disturb mode was entered by command
  int m_nScanFrame;             // not stored: scan animation frame, 0 when no scan runs
  int m_nUpdateFrame;           // not stored: update animation frame, 0 when no update runs
  int m_nKeep30Days;            // "43"
  int m_nOtherAntivirus;        // "49" another antivirus product was found
  int m_nUacStepDone;           // "50" the auxiliary program's "/uac" step has run
  ULONGLONG m_nSOSequence;      // not stored: sequence of the last "SO" request

 private:
  // The member of a numeric key, null for a key that does not exist.
  int* NumericMember(int key);
  CString* TextMember(int key);
  bool IsStored(int key) const;
  // Calls onText(name, member) or onNumber(key, name, member) for every key this record stores.
  template <typename OnText, typename OnNumber>
  void ForEachStoredKey(OnText onText, OnNumber onNumber);
  void WriteMessengerValues() const;
};
