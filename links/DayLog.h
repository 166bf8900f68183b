#pragma once
// The frame every day log shares: a head word, the records, and the end marker 0xFFFFFFFF. An
// empty day log is the head 0 and the marker. Files are named "YYYYMMDD.log".
#include <afx.h>

#include "LogFile.h"

constexpr DWORD kDayLogEndMarker = 0xFFFFFFFF;

CString GetLogRootPath();  // program folder + "Log"

namespace DayLog {
// Makes sure the open file ends with the marker; a shorter file or one without it is rewritten
// as an empty day log (what it held is lost). Always 1.
BOOL SeekToEndMarker(LogFile& file);
// "YYYYMMDD.log" of a local date.
CString FileNameOf(const SYSTEMTIME& date);
// True for a name of the form a day file has: 12 characters ending in ".log".
bool IsDayFileName(const CString& name);
}  // namespace DayLog
