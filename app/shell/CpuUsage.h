// The processor load of the whole system between two readings, from the system's idle time.
#pragma once

#include <windows.h>

class CCpuUsage {
 public:
  // Binds the meter and takes a first reading.
  CCpuUsage();
  // Per cent busy since the previous reading, rounded; -1 when it cannot be computed (the
  // first reading, or the system information cannot be read).
  int GetUsage();

 private:
  using QueryFunction = LONG(WINAPI*)(int, void*, ULONG, ULONG*);
  QueryFunction m_query;
  LONGLONG m_lastIdleTime;
  LONGLONG m_lastSystemTime;
  BYTE m_processors;
};
