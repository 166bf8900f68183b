// What the scan tasks ask of the running system: the Windows folder, the system version, drive
// types and the scan-engine adapter. Tests hand the task engine one of their own.
#pragma once

#include <afx.h>

class IBDScanner;

class IScanTaskSystem {
 public:
  virtual ~IScanTaskSystem() = default;
  // The Windows folder without a trailing backslash.
  virtual CString WindowsFolder() = 0;
  // The system folder (system32) without a trailing backslash.
  virtual CString SystemFolder() = 0;
  // The temporary folder, with its trailing backslash.
  virtual CString TempFolder() = 0;
  // The root of the Windows folder's drive, such as "C:\".
  virtual CString WindowsDriveRoot() = 0;
  // NT platform with a major version above 5.
  virtual bool IsNt6OrLater() = 0;
  // The root of a drive letter: "%c:\".
  virtual CString DriveRoot(wchar_t letter) = 0;
  // GetDriveTypeW of a root.
  virtual UINT DriveType(const CString& root) = 0;
  // The adapter registered under "BD", or null.
  virtual IBDScanner* Engine() = 0;

  // The running system (CScanTaskSystem).
  static IScanTaskSystem& Default();
};

// The running system.
class CScanTaskSystem : public IScanTaskSystem {
 public:
  CString WindowsFolder() override;
  CString SystemFolder() override;
  CString TempFolder() override;
  CString WindowsDriveRoot() override;
  bool IsNt6OrLater() override;
  CString DriveRoot(wchar_t letter) override;
  UINT DriveType(const CString& root) override;
  IBDScanner* Engine() override;
};

// A UNC path, or one on a drive that is remote or has no root folder.
bool IsNetworkPath(const CString& path, IScanTaskSystem& system);

// The path with one trailing backslash.
CString WithBackslash(const CString& path);
