// Per-thread error record of the ZB library.
//
// Every public operation of the library answers 1 (or an object) on success and 0 (or null) on
// failure; the reason stays in the calling thread's ZBErrorRecord. Inside the library a failure
// fills the record and throws the record's kind as a THREADERRORTYPE value, which the public
// operation's boundary catches (ZBCallBoundary).
#pragma once

#include <windows.h>

#include <cstdint>

// Kind of a record; also the value thrown.
enum THREADERRORTYPE : int32_t {
  ZBE_NON = 0,  // the record holds no error
  ZBE_SYS = 1,  // a Win32 call failed
  ZBE_CRT = 2,  // reserved (C run-time)
  ZBE_APP = 3,  // the library's own failure, code below
  ZBE_EXP = 4,  // reserved
  ZBE_MEM = 5,  // no record could be reached
};

// Application codes of APP records.
enum ZBAppCode : LONG {
  ZBAPP_BAD_DATA = 1,      // the input data are damaged or invalid
  ZBAPP_NOT_FOUND = 2,     // the requested item is not present
  ZBAPP_WRONG_USE = 3,     // wrong use by the caller
  ZBAPP_NOT_INIT = 4,      // object not initialised
  ZBAPP_BUFFER_SMALL = 5,  // buffer too small
};

struct ZBErrorRecord {
  DWORD truncated;        // 1 when the caller's text or the appended system text did not fit
  LONG code;              // Win32 error (SYS) or application code (APP)
  THREADERRORTYPE kind;
  WCHAR module[32];       // message DLL consulted for the system text, else empty
  WCHAR source[32];       // file-name part of the raising source file
  DWORD line;
  WCHAR message[256];
  SYSTEMTIME time;        // UTC, taken when the record was filled
};

// Size of the one-line text form, NUL included.
constexpr int ZB_ERROR_TEXT_CHARS = 384;

// Raising. Each fills the thread's record and throws its kind (ZBE_MEM when no record can be
// reached). `sourcePath` is a compiler file path (__FILE__); formats are wide printf formats of
// the C run-time (%ls for wide strings, %I64d for 64-bit numbers).
[[noreturn]] void ZBThrowSysError(const char* sourcePath, unsigned line, const wchar_t* format, ...);
[[noreturn]] void ZBThrowAppError(const char* sourcePath, unsigned line, LONG code, const wchar_t* format, ...);
[[noreturn]] void ZBThrowOutOfMemory(const char* sourcePath, unsigned line);
// Sets the last error to ERROR_NOT_ENOUGH_MEMORY and raises SYS "申请内存失败" (a failed
// allocation of a table or buffer).
[[noreturn]] void ZBThrowAllocationFailure(const char* sourcePath, unsigned line);
// Throws the kind of the thread's current record (after an inner operation answered 0).
[[noreturn]] void ZBRethrowLastError();

#define ZB_THROW_SYS(...) ZBThrowSysError(__FILE__, __LINE__, __VA_ARGS__)
#define ZB_THROW_APP(code, ...) ZBThrowAppError(__FILE__, __LINE__, (code), __VA_ARGS__)
#define ZB_THROW_OOM() ZBThrowOutOfMemory(__FILE__, __LINE__)
#define ZB_THROW_ALLOC_FAILED() ZBThrowAllocationFailure(__FILE__, __LINE__)

// Querying. Both answer the kind of the thread's record, ZBE_MEM when none can be reached.
// `text` may be null; otherwise it receives the one-line form (ZB_ERROR_TEXT_CHARS units).
THREADERRORTYPE ZBGetLastErrorKind();
THREADERRORTYPE ZBGetLastErrorText(LONG* code, wchar_t* text);

// Runs `body` as a public operation: TRUE when it returns, FALSE when it throws a kind (the
// record keeps the reason).
template <class Body>
BOOL ZBCallBoundary(Body&& body) {
  try {
    body();
    return TRUE;
  } catch (THREADERRORTYPE) {
    return FALSE;
  }
}
