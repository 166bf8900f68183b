#pragma once
// The real-time protection day log (Log\RealtimeProtectLog\YYYYMMDD.log): the head word counts
// the records; each record is
//   u32 high and u32 low half of the event's FILETIME (made from local time, high half first),
//   u32 byte length of the outcome text, u16 of the file path, u16 of the threat name,
// then the three UTF-16 texts without NULs in that order.
#include <afx.h>

#include <map>

#include "DayLog.h"

struct RealtimeLogRecord {
  FILETIME fileTime;
  SYSTEMTIME time;  // local time of the event
  CString outcome;
  CString path;
  CString threat;

  // Fills the record from the FILETIME of a read record head and the time and texts of `value`.
  RealtimeLogRecord& Assign(const FILETIME& head, const RealtimeLogRecord& value);
};

// Records ordered by FILETIME as an unsigned 64-bit number (high half first), earlier first;
// several records may share a key.
typedef std::multimap<ULONGLONG, RealtimeLogRecord> RealtimeLogMap;

namespace RealtimeLog {
CString GetFolderPath();  // program folder + "Log\RealtimeProtectLog"
// Today's day file; the folders are created when missing.
CString TodayPath();
// The day-log frame check of every real-time day file (DayLog::SeekToEndMarker).
BOOL SeekToEndMarker(LogFile& file);
// Appends one record (its FILETIME made from record.time); 0 when the file does not open or a
// write fails.
BOOL Append(const CString& path, const RealtimeLogRecord& record);
// Adds every record of one day file to the map; 0 when the file does not open.
BOOL ReadDayFile(const CString& path, RealtimeLogMap& records);
// Reads every day file of the folder; 0 when the folder does not exist.
BOOL LoadAll(RealtimeLogMap& records);
// 1 when exactly 16 bytes of record head were read.
BOOL ReadHead(BYTE (&head)[16], LogFile& file);
}  // namespace RealtimeLog
