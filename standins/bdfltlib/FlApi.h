// The filter-driver control library BDFLTLIB.DLL: what its callers link against.
//
// Every call answers a signed 32-bit status, negative on failure. The driver reports file
// accesses to the scan callback (option id kFlCallbackScanFile) on its scanner threads; the
// requests come from the fixed drives being watched and from the control pipe
// (FlControlProtocol.h).
#pragma once

#include <windows.h>

typedef LONG FLSTATUS;

#define FL_SUCCESS ((FLSTATUS)0)
#define FL_E_INVALID_PARAMETER ((FLSTATUS)0xC000000DL)
#define FL_E_NO_SUCH_DEVICE ((FLSTATUS)0xC000000EL)     // the driver is not installed
#define FL_E_DEVICE_NOT_READY ((FLSTATUS)0xC00000A3L)   // the driver is not loaded
#define FL_E_ALREADY_STARTED ((FLSTATUS)0xC000000AL)
#define FL_E_START_REFUSED ((FLSTATUS)0xC0000022L)      // the test switch refused the start
#define FL_E_NO_MEMORY ((FLSTATUS)0xC0000017L)
#define FL_E_INTERNAL ((FLSTATUS)0xC00000E5L)

// Option ids of FlSetOpt that name callbacks (the value is the function's address).
enum : ULONG {
  kFlCallbackScanFile = 0x10001012,      // FlScanFileCallback
  kFlCallbackStopScanFile = 0x1000100A,  // FlStopScanFileCallback
};

// Option ids with a meaning inside this library.
enum : ULONG {
  kFlOptionClearExcludedFolders = 0x2000D01,  // value 1: forget the excluded folders
  kFlOptionExcludedFolder = 0x2000D05,        // varlen: a folder, UTF-16 without NUL
  kFlOptionFlushCache = 0x2010101,
};

// Request flags passed to the scan callback.
enum : ULONG {
  kFlRequestSync = 0x20,         // the opener waits for the answer
  kFlRequestRescan = 0x80,       // the file changed: a cached answer no longer holds
  kFlRequestWritten = 0x200,     // the file was created or written
  kFlRequestForced = 0x4000,     // checked whatever the caller's filters say
  kFlRequestMessenger = 0x8000,  // with kFlRequestWritten: written by a tracked messenger
  // What watch mode passes for a created or modified file.
  kFlRequestChangedFile = kFlRequestWritten | kFlRequestRescan,
};

// The scan callback: thread index (0 to the thread count - 1), requesting process id (0 for a
// change seen on a watched drive), DOS path, pointer to a handle the driver opened for reading
// (null when the file could not be opened) which the driver closes after the call, four reserved
// values, the request flags. Its answer goes back to the requester.
typedef LONG(WINAPI* FlScanFileCallback)(ULONG threadIndex, ULONG processId, const WCHAR* path,
                                         HANDLE* file, ULONG_PTR reserved1, ULONG_PTR reserved2,
                                         ULONG_PTR reserved3, ULONG_PTR reserved4, ULONG flags);
// Told when a request in progress is abandoned.
typedef LONG(WINAPI* FlStopScanFileCallback)(ULONG threadIndex, ULONG requestId);

#ifdef __cplusplus
extern "C" {
#endif

// *installed: the driver's service key names an existing driver file; *loaded: it is loaded.
FLSTATUS WINAPI FlQueryDriver(BYTE* installed, BYTE* loaded);
// Loads the installed driver; *loaded tells whether it is loaded afterwards.
FLSTATUS WINAPI FlStartDriver(ULONG reserved, BYTE* loaded);
// Stops the scanner when it runs and unloads the driver.
FLSTATUS WINAPI FlStopDriver(void);
// Starts `threadCount` scanner threads (1 to 64) that call the scan callback, and the request
// sources. Needs the loaded driver and the scan callback.
FLSTATUS WINAPI FlStartScanner2(ULONG mode, ULONG threadCount, ULONG reserved1, ULONG reserved2,
                                ULONG reserved3, ULONG reserved4, ULONG reserved5);
// Stops the request sources and the scanner threads; requests still queued are dropped.
FLSTATUS WINAPI FlStopScanner(void);
// Keeps a 64-bit option or, for the callback ids, a callback address.
FLSTATUS WINAPI FlSetOpt(ULONG id, ULONG reserved, ULONGLONG value);
// Keeps an option of `length` bytes (at most 65534).
FLSTATUS WINAPI FlSetOptVarlen(ULONG id, ULONG reserved, ULONG length, const void* data);
// The accesses of this process are no longer reported.
FLSTATUS WINAPI FlRegisterBypassPid(ULONG processId);
// They are reported again (the process ended, and its id may come back for another one).
FLSTATUS WINAPI FlUnregisterBypassPid(ULONG processId);
// Forgets what the driver decided for the file.
FLSTATUS WINAPI FlInvalidateCacheEntryOfFile(const WCHAR* path);

#ifdef __cplusplus
}
#endif
