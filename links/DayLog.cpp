#include "DayLog.h"

#include "ProtectSettings.h"

CString GetLogRootPath() { return GetModuleFolder() + L"Log"; }

namespace DayLog {

BOOL SeekToEndMarker(LogFile& file) {
  DWORD marker = 0, read = 0;
  if (file.GetSize() >= 8 && file.Seek(-4, FILE_END) && file.Read(&marker, sizeof(marker), &read) &&
      read == sizeof(marker) && marker == kDayLogEndMarker)
    return TRUE;
  const DWORD empty[2] = {0, kDayLogEndMarker};
  DWORD written = 0;
  file.Rewind();
  file.Write(empty, sizeof(empty), &written);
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
