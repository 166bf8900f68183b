#pragma once
// The frame every day log shares: a head word, the records, and the end marker 0xFFFFFFFF. An
// empty day log is the head 0 and the marker. Files are named "YYYYMMDD.log".
#include <afx.h>

#include "LogFile.h"

constexpr DWORD kDayLogEndMarker = 0xFFFFFFFF;

CString GetLogRootPath();  // program folder + "Log"

namespace DayLog {
// The length in bytes (head and body) of the record that begins at the file's position, read
// from its head; 0 when no record head can be read there. `remaining` bytes follow the position.
using RecordMeasure = DWORD (*)(LogFile& file, DWORD remaining);

// Makes sure the open file ends with the marker. A file without it (cut short by a crash or a
// full disk) keeps its head word and every complete record that `measure` finds, and gets the
// marker after the last of them; a file too short for a head word becomes an empty day log.
// Always 1.
BOOL SeekToEndMarker(LogFile& file, RecordMeasure measure);
// "YYYYMMDD.log" of a local date.
CString FileNameOf(const SYSTEMTIME& date);
// True for a name of the form a day file has: 12 characters ending in ".log".
bool IsDayFileName(const CString& name);
}  // namespace DayLog
