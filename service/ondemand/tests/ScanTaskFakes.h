// Test doubles of the scan tasks: an engine adapter that records what it is asked and reports
// each scanned file as one object, a recording IScanTaskEvents, and a system whose Windows
// folder, version and drive types the test chooses.
#pragma once

#include <afxmt.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "IBDScanner.h"
#include "IScanTaskEvents.h"
#include "IZynScanner.h"
#include "ScanTaskSystem.h"
#include "ZynHandle.h"

namespace scantest {

class FakeEngine : public IBDScanner {
 public:
  int Initialize() override { return onInitialize ? onInitialize() : initializeResult; }
  int Uninitialize() override { return 0; }
  int CreateInstance(BDEngineInstance** instance) override;
  int DestroyInstance(BDEngineInstance* instance) override;
  int GetUpdateTime(BDEngineInstance*, BDEngineDate*) override { return 2; }
  int GetSignatureInfo(BDEngineInstance*, BDEngineDate* date) override;
  int Reinitialize(BDEngineInstance**) override { return 2; }
  int SetOptions(BDEngineInstance* instance, const EngineOptions* options) override;
  int GetOptions(BDEngineInstance*, EngineOptions*) override { return 0; }
  int SetCallbacks(BDEngineInstance* instance, const BDCallbacks* callbacks) override;
  int ScanSystemAreas(BDEngineInstance* instance, int flag, void* context) override;
  int ApplyOptions(BDEngineInstance* instance, void* context) override;
  int ScanFile(BDEngineInstance* instance, const wchar_t* path, const wchar_t* secondName, int flag,
               BDScanResult* result) override;
  int ScanPath(BDEngineInstance* instance, const wchar_t* path, int flag, BDScanResult* result) override;
  int ScanHandle(BDEngineInstance* instance, HANDLE file, const wchar_t* path, int flag,
                 BDScanResult* result) override;
  int Abort(BDEngineInstance*) override;
  int DeleteCache() override { return 0; }

  // Every file scan, through a handle or by path.
  std::vector<std::wstring> Scanned();
  int ScansByPath();
  int ReadableHandles();  // handles given to ScanHandle that read
  std::vector<std::wstring> ScannedPaths();
  EngineOptions LastOptions();
  int Aborts();
  int systemAreaScans = 0;
  int initializeResult = 0;
  std::atomic<int> createResult{0};
  // Called inside a file scan before the object is reported (on the task thread).
  std::function<void(const std::wstring&)> onScanFile;
  // In place of initializeResult, when set.
  std::function<int()> onInitialize;

 private:
  void Report(BDEngineInstance* instance, DWORD kind, const wchar_t* path);
  CCriticalSection m_lock;
  std::vector<std::wstring> m_scanned, m_scannedPaths;
  EngineOptions m_options;
  int m_aborts = 0;
  int m_scansByPath = 0;
  int m_readableHandles = 0;
  BDEngineInstance m_instance;
};

class RecordingEvents : public IScanTaskEvents {
 public:
  RecordingEvents();
  BOOL WantObjectCallback() override { return TRUE; }
  BOOL WantProgressCallback() override { return FALSE; }
  void OnScanObject(BDEngineResult* object, int* answer, int context) override;
  void OnEngineProgress(DWORD, DWORD, DWORD, DWORD, int) override {}
  void OnStateChanged(int previous, int current, const void* engine) override;
  void OnReset(DWORD command) override;
  void OnFileScanBegin() override { Log(L"walk"); }
  void OnSizeCounter(DWORD low, DWORD high, BOOL final) override;
  void OnFinished(DWORD command) override;
  void OnEngineInfo(DWORD signatures, DWORD, time_t) override;
  int OnEvent(DWORD command, int argument) override;
  void OnError(int code) override;
  bool BeforeFile(LPCWSTR path) override;
  bool AfterFile(LPCWSTR path) override;

  // Waits (bounded, as a hang guard) until `count` task commands have finished.
  bool WaitFinished(int count);
  // Waits until the log holds the entry.
  bool WaitFor(const std::wstring& entry);
  std::vector<std::wstring> Log();
  std::vector<std::wstring> Entries(const std::wstring& prefix);
  // Entries "before <path>" for which the calling thread was impersonating.
  std::vector<std::wstring> Impersonated();
  std::function<bool(const std::wstring&)> beforeFile;
  // Asked in every object report, as the service's scanner does (waits while paused).
  IZynScanner* tasks = nullptr;

 private:
  void Log(const std::wstring& entry);
  CCriticalSection m_lock;
  std::vector<std::wstring> m_log;
  std::vector<std::wstring> m_impersonated;
  int m_finished = 0;
  ZynKernelHandle m_changed;
};

class FakeSystem : public IScanTaskSystem {
 public:
  explicit FakeSystem(IBDScanner* engine) : engine(engine) {}
  CString WindowsFolder() override { return windows; }
  CString SystemFolder() override { return windows + L"\\system32"; }
  CString TempFolder() override { return windows + L"\\Temp\\"; }
  CString WindowsDriveRoot() override { return windowsDrive.IsEmpty() ? windows.Left(3) : windowsDrive; }
  bool IsNt6OrLater() override { return nt6; }
  CString DriveRoot(wchar_t letter) override;
  UINT DriveType(const CString& root) override;
  IBDScanner* Engine() override { return engine; }

  IBDScanner* engine;
  CString windows = L"C:\\windows";
  CString windowsDrive;  // empty: the Windows folder's
  bool nt6 = true;
  std::map<wchar_t, std::wstring> roots;  // letters mapped onto folders; others "%c:\"
  std::map<std::wstring, UINT> types = {{L"C:\\", DRIVE_FIXED}};  // roots not named have no root folder
};

// The text of a log line for a path (the log uses full paths).
std::wstring W(const CString& text);

}  // namespace scantest
