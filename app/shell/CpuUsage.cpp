/*
 * Turns two successive readings of the system's idle time and clock into a load figure. The
 * constructor binds the query function and stores a first reading; each later GetUsage measures
 * against the stored pair and then replaces it, so the interval is the time between calls.
 */
#include "CpuUsage.h"

#include <cstring>

#include "ZynHandle.h"

namespace {

// The system information classes and the parts of their records that are read.
const int kBasicInformation = 0;
const ULONG kBasicSize = 44;
const size_t kProcessorCountOffset = 40;
const int kPerformanceInformation = 2;
const ULONG kPerformanceSize = 312;
const size_t kIdleTimeOffset = 0;
const int kTimeOfDayInformation = 3;
const ULONG kTimeOfDaySize = 32;
const size_t kCurrentTimeOffset = 8;

LONGLONG ReadInt64(const BYTE* record, size_t offset) {
  LONGLONG value;
  memcpy(&value, record + offset, sizeof value);
  return value;
}

}  // namespace

CCpuUsage::CCpuUsage() : m_query(nullptr), m_lastIdleTime(0), m_lastSystemTime(0), m_processors(1) {
  m_query = ZynGetProc<QueryFunction>(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation");
  if (!m_query) return;
  BYTE basic[kBasicSize] = {};
  // A count of 0 is ignored and m_processors stays 1, because GetUsage divides by it.
  if (m_query(kBasicInformation, basic, kBasicSize, nullptr) == 0 && basic[kProcessorCountOffset] != 0)
    m_processors = basic[kProcessorCountOffset];
  GetUsage();
}

int CCpuUsage::GetUsage() {
  if (!m_query) return -1;
  BYTE timeOfDay[kTimeOfDaySize] = {};
  BYTE performance[kPerformanceSize] = {};
  if (m_query(kTimeOfDayInformation, timeOfDay, kTimeOfDaySize, nullptr) != 0 ||
      m_query(kPerformanceInformation, performance, kPerformanceSize, nullptr) != 0)
    return -1;
  const LONGLONG idle = ReadInt64(performance, kIdleTimeOffset);
  const LONGLONG now = ReadInt64(timeOfDay, kCurrentTimeOffset);
  int usage = -1;
  if (m_lastIdleTime != 0 && now != m_lastSystemTime) {
    // Idle time is summed over the processors: with 4 of them, 30,000,000 idle units in 10,000,000
    // elapsed give a share of 3, and 100 - 300 / 4 is 25 per cent busy.
    const double idleShare = static_cast<double>(idle - m_lastIdleTime) / static_cast<double>(now - m_lastSystemTime);
    const double busy = 100.0 - idleShare * 100.0 / m_processors;
    usage = static_cast<int>(busy + (busy < 0 ? -0.5 : 0.5));
  }
  // Reached only when both queries succeeded, so a failed call keeps the older baseline.
  m_lastIdleTime = idle;
  m_lastSystemTime = now;
  return usage;
}
