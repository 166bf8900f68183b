// The scan engine's programming interface: SCAN.DLL (the engine objects) and Wrapper.dll (the
// engine's start-up, which brings the signature cache up to date and loads it).
//
// Failures of the engine object's calls are thrown as ThreatScannerException pointers; the catcher
// hands each one back to ThreatScanner_DeleteException.
#pragma once

#include <windows.h>

// Verdicts of a scanned object.
enum ThreatScannerVerdict : int {
  kVerdictNotScanned = 0,  // skipped (aborted, filtered) or unreadable
  kVerdictClean = 1,
  kVerdictDisinfected = 2,
  kVerdictInfected = 3,
  kVerdictSuspicious = 4,
  kVerdictDeleted = 5,
  kVerdictEncrypted = 6,  // an archive member that could not be opened without its password
  kVerdictDamaged = 7,    // an archive that could not be read to its end
  kVerdictLimited = 8,    // an archive read in part: its members or expanded bytes passed the limits
};

// What the engine did with an object.
enum ThreatScannerAction : int {
  kActionNone = 0,
  kActionDisinfected = 1,
  kActionDisinfectFailed = 2,
  kActionDeleted = 3,
  kActionDeleteFailed = 4,
};

// Object kinds.
enum ThreatScannerObjectKind : int {
  kObjectFile = 0,
  kObjectBootSector = 1,
  kObjectProcess = 2,
  kObjectRegistry = 3,
};

// Answers of the result callback.
enum ThreatScannerAnswer : int {
  kAnswerContinue = 1,   // no action
  kAnswerLeave = 2,      // leave the object alone
  kAnswerDisinfect = 3,
  kAnswerDelete = 5,
  kAnswerDisinfectOrDelete = 7,
  kAnswerStop = 10,      // end the whole scan call
};

// Number options of the engine object (SetNumberOption); others are kept and have no effect.
enum ThreatScannerOption : int {
  kOptionArchives = 26,        // 1: open zip archives
  kOptionNestedArchives = 25,  // 1: open archives inside archives
  kOptionAbort = 56,           // 1: give up the object being scanned (with all it holds), go on with the next
  kOptionRunKeys = 79,         // system areas: the programs of the Run keys
  kOptionProcesses = 80,       // system areas: the image files of the running processes
};

// Text options (SetTextOption).
enum ThreatScannerTextOption : int {
  kTextExtensions = 43,  // "exe;com;..." (no dots): only such files are scanned; empty: all files
  kTextExclusions = 86,  // "C:\folder;C:\file.exe": paths not scanned (folders with everything below)
};

// Flag of the scan calls: bit 0 scans the object even when the extension list or the exclusions
// would skip it.
constexpr int kScanFlagForce = 1;

// The target of Scan that names the system areas.
#define THREATSCANNER_SYSTEM_TARGET L"<System>"

// Scan modes.
constexpr int kScanModeFile = 0;
constexpr int kScanModePath = 1;  // a drive root ("C:\") scans the drive's boot sector

// Request numbers of the text callback.
constexpr int kTextRequestArchivePassword = 1;

// Called for every object scanned: kind, the scanned file's path ("<System>" for system-area
// objects), the object's full name ("a.zip=>member"), the nesting depth, verdict, action, threat
// name (empty when none), the answer to fill in (starts at kAnswerContinue), the context.
typedef void(__stdcall* ThreatScannerResultCallback)(int kind, const wchar_t* path, const wchar_t* name,
                                                      int depth, int verdict, int action,
                                                      const wchar_t* threat, int* answer, void* context);
// Asks the caller for a text (an archive password): kind of the object, request number, buffer,
// in: the buffer's capacity in characters, out: the text's length (0: no text). Answers the
// length the buffer needs when it was too small, else 0.
typedef int(__stdcall* ThreatScannerTextCallback)(int kind, int request, wchar_t* buffer, int* length,
                                                   void* context);

// The engine's exception object.
class ThreatScannerException {
 public:
  ThreatScannerException(int code, const wchar_t* message) : m_code(code) {
    lstrcpynW(m_message, message ? message : L"", ARRAYSIZE(m_message));
  }
  int Code() const { return m_code; }  // a Win32 error code, or one of the engine's below
  const wchar_t* Message() const { return m_message; }

 private:
  int m_code;
  wchar_t m_message[128];
};

// Engine error codes of ThreatScannerException (above the Win32 range).
constexpr int kEngineErrorNotInitialized = 0x20000001;
constexpr int kEngineErrorBadArgument = 0x20000002;
constexpr int kEngineErrorTestSwitch = 0x20000003;

// The engine object. Each object is used by one thread at a time; Abort may come from another.
class IThreatScanner {
 public:
  virtual void SetResultCallback(ThreatScannerResultCallback callback, void* context) = 0;
  virtual void SetTextCallback(ThreatScannerTextCallback callback, void* context) = 0;
  // Scans a file (mode 0), a drive's boot sector (mode 1 on "X:\") or the system areas (target
  // "<System>"). secondName, when not empty, is the name the file is reported under. The threat
  // name comes back as a BSTR that the caller frees (null when none).
  virtual void Scan(int mode, const wchar_t* target, int flag, int* verdict, int* action, BSTR* threat,
                    DWORD processId, const wchar_t* secondName) = 0;
  // Scans an open file through its handle; the handle's file pointer stays where it was.
  virtual void ScanHandle(HANDLE file, const wchar_t* path, int flag, int* verdict, int* action,
                          BSTR* threat, int reserved) = 0;
  virtual void SetNumberOption(int id, int value) = 0;
  virtual void SetTextOption(int id, const wchar_t* text) = 0;
  // Times are FILETIME values (UTC) as 64-bit numbers: the time of the signature set.
  virtual void GetUpdateTime(ULONGLONG* time) = 0;
  virtual void GetSignatureInfo(DWORD* count, ULONGLONG* time) = 0;

 protected:
  ~IThreatScanner() = default;
};

extern "C" {
// Wrapper.dll. engineFolder ends with a backslash and holds the Plugins folder. Answers 0, or:
// -1 the engine cache Plugins\cache.000 cannot be written or read; -2 no signatures; -3 bad arguments.
int ThreatScanner_Initialize(const wchar_t* engineFolder, const wchar_t* argument);

// SCAN.DLL. CreateInstance answers 0 with the object, or non-zero (engine not initialised).
int ThreatScanner_CreateInstance(IThreatScanner** scanner);
void ThreatScanner_DestroyInstance(IThreatScanner* scanner);
void ThreatScanner_Uninitialize();
void ThreatScanner_DeleteException(ThreatScannerException* exception);
// Loads the signature cache: 0; -1 when it is missing or damaged; with requireCurrent, -4 when it
// was made from other signature files than the Plugins folder holds now, or before them.
int ThreatScanner_LoadCache(const wchar_t* engineFolder, int requireCurrent);
}
