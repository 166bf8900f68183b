// For the driver's tests: the driver's service key pointing at a placeholder file, a scan
// callback that records what it is given, and small file helpers.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "FlApi.h"

namespace fltest {

// Writes the service key with an "ImagePath" naming `driverFile` (and the given Start value) for
// its lifetime; the key is deleted afterwards.
class DriverKey {
 public:
  DriverKey(const std::wstring& driverFile, DWORD start = SERVICE_DEMAND_START);
  ~DriverKey();
};

struct Call {
  ULONG threadIndex;
  ULONG processId;
  std::wstring path;
  bool hadHandle;
  std::string content;  // read through the handle
  ULONG flags;
};

// The scan callback's record. The callback answers `answer` and runs `during` first, when set.
class Recorder {
 public:
  static Recorder& Get();
  static LONG WINAPI Callback(ULONG threadIndex, ULONG processId, const WCHAR* path, HANDLE* file,
                              ULONG_PTR, ULONG_PTR, ULONG_PTR, ULONG_PTR, ULONG flags);

  void Reset(LONG answer = 1, std::function<void(const Call&)> during = nullptr);
  // The calls made for requests of the process (watch mode: 0).
  std::vector<Call> Calls(ULONG processId);
  // Waits up to timeoutMs for the nth call whose path ends with `suffix` (case-insensitive).
  bool WaitFor(const std::wstring& suffix, Call& call, DWORD timeoutMs = 15000, size_t nth = 1);
  size_t Count(const std::wstring& suffix);
  bool Seen(const std::wstring& suffix);

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<Call> m_calls;
  LONG m_answer = 1;
  std::function<void(const Call&)> m_during;
};

// Opens the file with no sharing at all: succeeds only while nobody else has it open.
bool OpensExclusively(const std::wstring& path);

}  // namespace fltest
