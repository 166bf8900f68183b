// A staged program folder with everything the installed program folder holds, the
// service's "/safemode" body started in it, and the suite's programs played by test clients
// staged under their names (the service takes requests only from the suite's own programs).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "StagedFolder.h"
#include "ZynHandle.h"

namespace zyne2e {

// How the service runs: its "/safemode" body as a plain process, or installed ("/install") and
// started by the service manager.
enum class ServiceMode { kSafeMode, kService };

class ServiceFolder : public zyntest::StagedFolder {
 public:
  ServiceFolder();
  ~ServiceFolder();

  // Starts the service; false when it did not come up (running, its scan channel answering).
  bool StartService(ServiceMode mode = ServiceMode::kSafeMode);
  // Stops it with "SQ" 0 from a quit sender staged as the main program; false when it stayed.
  // An installed service is removed then (an automatic one would start with every new session).
  bool StopService();
  DWORD ServicePid() const { return m_service ? GetProcessId(m_service.Get()) : 0; }
  // Runs a test client staged as `role` (for example Zynvg.exe); its exit code.
  DWORD RunAs(const std::wstring& client, const std::wstring& role, const std::wstring& arguments,
              DWORD timeoutMs) const;
  // Runs the scan client staged as the main program (scan_client.cpp: OUT MODE ARGUMENT, its
  // output "scan_client_<mode>.out" here); its exit code, and in `output` what it wrote.
  DWORD RunScanClient(const std::wstring& mode, const std::wstring& argument, std::wstring& output,
                      DWORD timeoutMs) const;
  // Starts one; the caller closes the handle.
  HANDLE StartAs(const std::wstring& client, const std::wstring& role, const std::wstring& arguments) const;
  // Writes setting.ini's [app] value of a settings key.
  void SetSetting(int key, int value) const;
  // Today's real-time protection day log of the service.
  std::wstring TodayRealtimeLog() const;
  // The service's debug log, read as UTF-16.
  std::wstring DebugLog() const;

 private:
  bool WaitUntilUp(bool (*running)());
  void DeleteInstalledService();

  const bool m_staged;  // every file of the program folder is in place
  ZynKernelHandle m_service;
  bool m_installed = false;
};

// A fresh folder outside the program folder, deleted at the end: in the temporary folder, or at
// the root of the Windows drive (where the filter driver's watch surely reaches).
class WorkFolder {
 public:
  explicit WorkFolder(const std::wstring& name, bool atDriveRoot = false);
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const std::wstring& Path() const { return m_path; }  // with a trailing backslash
  std::wstring operator/(const std::wstring& name) const { return m_path + name; }

 private:
  std::wstring m_path;
};

// A UTF-8 text file written by a test client, as UTF-16.
std::wstring ReadUtf8File(const std::wstring& path);
// The lines of a client's output that start with `prefix`, without it, in order.
std::vector<std::wstring> LinesOf(const std::wstring& text, const std::wstring& prefix);

}  // namespace zyne2e
