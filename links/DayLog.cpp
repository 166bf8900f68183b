#include "DayLog.h"

#include "ProtectSettings.h"

CString GetLogRootPath() { return GetModuleFolder() + L"Log"; }

namespace DayLog {

namespace {

constexpr DWORD kHeadBytes = sizeof(DWORD);

// Where the complete records of a file of `size` bytes without its marker end.
DWORD EndOfCompleteRecords(LogFile& file, DWORD size, RecordMeasure measure) {
  DWORD end = kHeadBytes;
  while (file.Seek(end, FILE_BEGIN)) {
    const DWORD length = measure(file, size - end);
    if (length == 0 || length > size - end) break;
    end += length;
  }
  return end;
}

}  // namespace

BOOL SeekToEndMarker(LogFile& file, RecordMeasure measure) {
  const DWORD size = file.GetSize();
  DWORD marker = 0, read = 0;
  if (size >= 2 * kHeadBytes && file.Seek(-4, FILE_END) &&
      file.Read(&marker, sizeof(marker), &read) && read == sizeof(marker) && marker == kDayLogEndMarker)
    return TRUE;
  DWORD written = 0;
  if (size < kHeadBytes) {
    const DWORD empty[2] = {0, kDayLogEndMarker};
    file.Rewind();
    file.Write(empty, sizeof(empty), &written);
  } else {
    file.Seek(EndOfCompleteRecords(file, size, measure), FILE_BEGIN);
    file.Write(&kDayLogEndMarker, sizeof(kDayLogEndMarker), &written);
  }
  file.SetEnd();
  return TRUE;
}

CString FileNameOf(const SYSTEMTIME& date) {
  CString name;
  name.Format(L"%4d%02d%02d.log", date.wYear, date.wMonth, date.wDay);
  return name;
}

bool IsDayFileName(const CString& name) {
  return name.GetLength() == 12 && name.Right(4).CompareNoCase(L".log") == 0;
}

}  // namespace DayLog
