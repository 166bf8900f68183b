// Whether the filter driver is installed, and its two ways of installation: the INF file through
// SETUPAPI's installer, and the saved registry hive with a copy of the driver file.
#pragma once

#include <afx.h>

#include "FilterDriverSystem.h"

class CMonitorCheckDriver {
 public:
  // Longest installer command line, in characters (without the terminating NUL).
  static constexpr int kMaxCommandLine = 259;

  explicit CMonitorCheckDriver(const FilterDriverPaths& paths,
                               IFilterDriverSystem& system = IFilterDriverSystem::Default());

  // The system driver file exists and "ImagePath" can be read from the bdftdif key or, failing
  // that, from the driver's service key.
  bool IsDriverInstalled() const;
  // Runs the INF installer of `folder` (with trailing backslash); when it fails, or does not
  // leave the driver installed, falls back on RestoreDriverRegistry.
  bool InstallDriverInf(const CString& folder) const;
  // Restores the service key from the hive in `folder` and copies the driver file; the result is
  // whether the copy succeeded.
  bool RestoreDriverRegistry(const CString& folder) const;
  // Enables the backup and restore privileges of the process.
  static bool EnablePrivilege();

  // The installer's command line for the INF of `folder`; empty when it would be longer than
  // kMaxCommandLine.
  static CString InstallerCommandLine(const CString& folder);

 private:
  bool RunInstaller(const CString& folder) const;

  const FilterDriverPaths m_paths;
  IFilterDriverSystem& m_system;
};
