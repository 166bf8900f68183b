// The main program's debug log: "<program path>.log" beside the program, written only while the
// file "debug.start" exists in the program folder, started anew by each run. One line a call:
// "[thread id] hh:mm:ss:mmm " and the text in the ANSI code page, cut to 1024 bytes, then CR LF.
#pragma once

#include <afx.h>

// Writes the line when "debug.start" exists in the program folder.
void DebugLog(LPCWSTR text);
// Writes the line; the first call of the process deletes the log of the previous run. Nothing
// for a null text.
void WriteDebugLogLine(LPCWSTR text);
