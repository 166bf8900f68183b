// The service's debug log: one UTF-16 line per call, "[thread] hh:mm:ss:mmm - text", in a file
// named after the program's path with ".log" appended, emptied when first opened in a run.
#pragma once

#include "ZynHandle.h"
#include <afx.h>
#include <afxmt.h>

class CServiceDebugLog {
 public:
  // Longest line, in characters, line end included; longer lines are cut.
  static constexpr int kLineChars = 259;

  explicit CServiceDebugLog(const CString& path);
  CServiceDebugLog(const CServiceDebugLog&) = delete;
  CServiceDebugLog& operator=(const CServiceDebugLog&) = delete;

  // Appends one line and flushes; the line is dropped when the file cannot be opened.
  void Write(const wchar_t* text);

  // The line as it is written, for the given thread and local time.
  static CString FormatLine(DWORD threadId, const SYSTEMTIME& time, const wchar_t* text);

 private:
  CCriticalSection m_lock;
  CString m_path;
  ZynKernelHandle m_file;
};

// Appends one line to the debug log of the running program.
void WriteServiceDebugLog(const wchar_t* text);
