#include "ViewerStartup.h"

#include <ProtectSettings.h>

#include <cstring>

const char kCrashReportInitialize[] = "Initialize";
const char kCrashReportOnExiting[] = "OnExiting";

namespace {

const wchar_t kCrashReportDll[] = L"CrashReport.dll";
const char kGlobalPrefix[] = "Global\\";
constexpr size_t kGlobalPrefixChars = sizeof(kGlobalPrefix) - 1;

// Copies at most `room` - 1 characters and the terminator.
void CopyCut(char* target, const char* text, size_t room) {
  const size_t length = text ? strnlen(text, room - 1) : 0;
  if (length > 0)
    std::memcpy(target, text, length);
  target[length] = '\0';
}

}  // namespace

void CallCrashReporter(const char* name) {
  // By its full path: the viewer runs as administrator, and the normal search order would take
  // a library of that name from elsewhere on the path.
  const HMODULE reporter = LoadLibraryExW(GetModuleFolder() + kCrashReportDll, nullptr,
                                          LOAD_WITH_ALTERED_SEARCH_PATH);
  if (reporter == nullptr)
    return;
  if (const auto hook = ZynGetProc<int (*)()>(reporter, name))
    hook();
}

NamedMutexGuard::NamedMutexGuard(const char* name, BOOL global) {
  if (global) {
    std::memcpy(m_szName, kGlobalPrefix, kGlobalPrefixChars);
    CopyCut(m_szName + kGlobalPrefixChars, name, MAX_PATH - kGlobalPrefixChars);
  } else {
    CopyCut(m_szName, name, MAX_PATH);
  }
}

NamedMutexGuard::~NamedMutexGuard() {
  if (m_hMutex && m_dwLastError == 0)
    ReleaseMutex(m_hMutex.Get());
}

bool NamedMutexGuard::Acquire() {
  m_hMutex.Reset(CreateMutexA(nullptr, FALSE, m_szName));
  m_dwLastError = GetLastError();
  if (m_dwLastError != ERROR_ALREADY_EXISTS && m_dwLastError != ERROR_ACCESS_DENIED)
    return true;
  m_hMutex.Reset();
  return false;
}
