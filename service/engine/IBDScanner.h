// The scan-engine adapter's interface and the records that cross it.
#pragma once

#include <windows.h>
// after windows.h
#include <comutil.h>

#include "EngineOptions.h"
#include "afxstr.h"

class IThreatScanner;

// What the result callback receives for every object the engine reports.
struct BDEngineResult {
  DWORD kind;        // 0 to 6; 3 for "<System>=>HKEY_..." objects
  DWORD valueB;      // the engine's nesting depth of the object
  DWORD verdict;     // 0 to 10; 3 and 4 are threats
  DWORD action;      // 0 to 7
  DWORD threatFlag;  // a threat the engine did nothing about
  const wchar_t* path;
  const wchar_t* name;
  const wchar_t* threat;
};
static_assert(sizeof(BDEngineResult) == 32, "eight 32-bit fields");

// Filled by the scan operations.
struct BDScanResult {
  DWORD verdict;
  DWORD action;
  DWORD flag;  // the caller's; the adapter leaves it alone
  _bstr_t threatName;
};

// The caller's answers: 0 no action, 1 leave the object, 2 disinfect (3, 4 and 10 pass on too).
typedef void (*BDResultCallback)(BDEngineResult* result, int* answer, void* context);
typedef void (*BDTextCallback)(int kind, int number, CString* text, int* answer, void* context);

struct BDCallbacks {
  BDResultCallback result;
  BDTextCallback text;
};

// The 40-byte date (and signature count) record of GetUpdateTime and GetSignatureInfo.
struct BDEngineDate {
  DWORD size;  // set by the caller to 40
  WORD year, month, day, dayOfWeek, hour, minute, second;
  BYTE reserved[18];
  DWORD count;
};
static_assert(sizeof(BDEngineDate) == 40, "the date record is 40 bytes");

// One engine object with its options and callbacks.
struct BDEngineInstance {
  IThreatScanner* engine;
  EngineOptions options;
  BDResultCallback resultCallback;
  BDTextCallback textCallback;
  void* context;
  BDEngineResult record;
  CString text;
};

// Return codes: 0 success; 2 failure or an exception of another kind; 3 or 4 an exception of the
// engine (as each operation says).
class IBDScanner {
 public:
  virtual ~IBDScanner() = default;
  virtual int Initialize() = 0;  // 0, 2, or 5: the engine cache is deleted at the next reboot
  virtual int Uninitialize() = 0;
  virtual int CreateInstance(BDEngineInstance** instance) = 0;
  virtual int DestroyInstance(BDEngineInstance* instance) = 0;
  virtual int GetUpdateTime(BDEngineInstance* instance, BDEngineDate* date) = 0;  // 1 on success
  virtual int GetSignatureInfo(BDEngineInstance* instance, BDEngineDate* date) = 0;
  virtual int Reinitialize(BDEngineInstance** instance) = 0;
  virtual int SetOptions(BDEngineInstance* instance, const EngineOptions* options) = 0;
  virtual int GetOptions(BDEngineInstance* instance, EngineOptions* options) = 0;
  virtual int SetCallbacks(BDEngineInstance* instance, const BDCallbacks* callbacks) = 0;
  virtual int ScanSystemAreas(BDEngineInstance* instance, int flag, void* context) = 0;
  virtual int ApplyOptions(BDEngineInstance* instance, void* context) = 0;
  virtual int ScanFile(BDEngineInstance* instance, const wchar_t* path, const wchar_t* secondName, int flag,
                       BDScanResult* result) = 0;
  virtual int ScanPath(BDEngineInstance* instance, const wchar_t* path, int flag, BDScanResult* result) = 0;
  virtual int ScanHandle(BDEngineInstance* instance, HANDLE file, const wchar_t* path, int flag,
                         BDScanResult* result) = 0;
  virtual int Abort(BDEngineInstance* instance) = 0;
  virtual int DeleteCache() = 0;
};
