// CBDScanner: the service's adapter around the scan engine (SCAN.DLL and Wrapper.dll). It starts
// the engine once per process, hands out engine objects with their options and callbacks, runs
// the scans and turns every exception the engine throws into a small return code.
#pragma once

#include "IBDScanner.h"
#include "afxstr.h"

class CBDScanner : public IBDScanner {
 public:
  CBDScanner(const CString& secondArgument, const CString& engineFolder);
  ~CBDScanner() override = default;
  CBDScanner(const CBDScanner&) = delete;
  CBDScanner& operator=(const CBDScanner&) = delete;

  int Initialize() override;
  int Uninitialize() override;
  int CreateInstance(BDEngineInstance** instance) override;
  int DestroyInstance(BDEngineInstance* instance) override;
  int GetUpdateTime(BDEngineInstance* instance, BDEngineDate* date) override;
  int GetSignatureInfo(BDEngineInstance* instance, BDEngineDate* date) override;
  int Reinitialize(BDEngineInstance** instance) override;
  int SetOptions(BDEngineInstance* instance, const EngineOptions* options) override;
  int GetOptions(BDEngineInstance* instance, EngineOptions* options) override;
  int SetCallbacks(BDEngineInstance* instance, const BDCallbacks* callbacks) override;
  int ScanSystemAreas(BDEngineInstance* instance, int flag, void* context) override;
  int ApplyOptions(BDEngineInstance* instance, void* context) override;
  int ScanFile(BDEngineInstance* instance, const wchar_t* path, const wchar_t* secondName, int flag,
               BDScanResult* result) override;
  int ScanPath(BDEngineInstance* instance, const wchar_t* path, int flag, BDScanResult* result) override;
  int ScanHandle(BDEngineInstance* instance, HANDLE file, const wchar_t* path, int flag,
                 BDScanResult* result) override;
  int Abort(BDEngineInstance* instance) override;
  int DeleteCache() override;

 private:
  CString CachePath() const;
  int StartEngine();
  void StartCrashReport() const;
  void RegisterTrampolines(BDEngineInstance* instance, void* context);

  CString m_secondArgument;
  CString m_engineFolder;  // with a trailing backslash
  volatile LONG m_useCount = 0;
  volatile LONG m_initialized = 0;
};

// The code translations between the engine and the adapter's callers.
namespace bdcodes {
DWORD Verdict(int engineVerdict);
DWORD Action(int engineAction);
DWORD Kind(int engineKind, const wchar_t* name);
int Answer(int callerAnswer);  // the caller's answer as the engine's
}  // namespace bdcodes
