/*
 * Gives the tests a registry entry that makes the driver look installed, and a callback that
 * records the scanner's requests. Calls arrive on scanner threads while the test reads from its
 * own, so one lock guards the list, the answer and the hook. A test sets answer and hook with
 * Reset, causes its requests, then reads the list or waits until a call with a given path end is
 * in it.
 */
#include "FlTestDriver.h"

#include <algorithm>

namespace fltest {

namespace {

const WCHAR kServiceKey[] = L"SYSTEM\\CurrentControlSet\\Services\\bdfsfltr";

bool EndsWith(const std::wstring& text, const std::wstring& suffix) {
  // The length test comes first: with a shorter text the comparison would start before the text.
  return text.size() >= suffix.size() &&
         CompareStringOrdinal(text.c_str() + text.size() - suffix.size(),
                              static_cast<int>(suffix.size()), suffix.c_str(),
                              static_cast<int>(suffix.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

DriverKey::DriverKey(const std::wstring& driverFile, DWORD start) {
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, kServiceKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                  nullptr);
  RegSetValueExW(key, L"ImagePath", 0, REG_EXPAND_SZ,
                 reinterpret_cast<const BYTE*>(driverFile.c_str()),
                 static_cast<DWORD>((driverFile.size() + 1) * sizeof(WCHAR)));
  RegSetValueExW(key, L"Start", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&start), sizeof start);
  RegCloseKey(key);
}

DriverKey::~DriverKey() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kServiceKey); }

Recorder& Recorder::Get() {
  static Recorder recorder;
  return recorder;
}

LONG WINAPI Recorder::Callback(ULONG threadIndex, ULONG processId, const WCHAR* path,
                               HANDLE* file, ULONG_PTR, ULONG_PTR, ULONG_PTR, ULONG_PTR,
                               ULONG flags) {
  Call call{threadIndex, processId, path, file != nullptr && *file != nullptr, {}, flags};
  if (call.hadHandle) {
    char buffer[256];
    DWORD read = 0;
    if (ReadFile(*file, buffer, sizeof buffer, &read, nullptr)) call.content.assign(buffer, read);
  }
  Recorder& self = Get();
  std::function<void(const Call&)> during;
  LONG answer;
  {
    std::lock_guard<std::mutex> lock(self.m_lock);
    during = self.m_during;
    answer = self.m_answer;
  }
  // Runs without the lock, because a hook may block while other calls come in. Answer and hook
  // were copied, so a Reset meanwhile changes only later calls. The call is stored after the hook
  // and before the return: once the answer is out, the call can be found.
  if (during) during(call);
  {
    std::lock_guard<std::mutex> lock(self.m_lock);
    self.m_calls.push_back(call);
  }
  self.m_changed.notify_all();
  return answer;
}

void Recorder::Reset(LONG answer, std::function<void(const Call&)> during) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_calls.clear();
  m_answer = answer;
  m_during = std::move(during);
}

std::vector<Call> Recorder::Calls(ULONG processId) {
  std::lock_guard<std::mutex> lock(m_lock);
  std::vector<Call> calls;
  std::copy_if(m_calls.begin(), m_calls.end(), std::back_inserter(calls),
               [&](const Call& c) { return c.processId == processId; });
  return calls;
}

bool Recorder::WaitFor(const std::wstring& suffix, Call& call, DWORD timeoutMs, size_t nth) {
  std::unique_lock<std::mutex> lock(m_lock);
  const auto found = [&] {
    size_t seen = 0;
    for (const Call& c : m_calls) {
      // nth counts from 1: with 2 the first match is skipped. The caller's call is written only on
      // success.
      if (EndsWith(c.path, suffix) && ++seen == nth) {
        call = c;
        return true;
      }
    }
    return false;
  };
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), found);
}

size_t Recorder::Count(const std::wstring& suffix) {
  std::lock_guard<std::mutex> lock(m_lock);
  return std::count_if(m_calls.begin(), m_calls.end(),
                       [&](const Call& c) { return EndsWith(c.path, suffix); });
}

bool Recorder::Seen(const std::wstring& suffix) {
  Call ignored;
  return WaitFor(suffix, ignored, 0);
}

// No sharing is allowed, so the open fails while another handle is reading or writing the file,
// and also when the file is missing.
bool OpensExclusively(const std::wstring& path) {
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace fltest
