// CrashReport.dll: the maker's crash reporter. Initialize installs a top-level exception filter
// that writes a minidump of an unhandled exception into the "crash" folder beside this DLL (the
// program folder); OnExiting removes the filter. Every call is recorded in crash\CrashReport.log.
#include <windows.h>
// after windows.h
#include <dbghelp.h>

#include <cstdio>
#include <string>

namespace {

// Holds the filter to put back; meaningful only while g_installed is 1.
LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;
LONG g_installed = 0;

std::wstring ModulePath(HMODULE module) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  // A length equal to the buffer size means the path was cut off, so it is treated as a failure
  // instead of using a wrong folder.
  return (length == 0 || length >= MAX_PATH) ? std::wstring() : std::wstring(path, length);
}

HMODULE ThisModule() {
  HMODULE module = nullptr;
  // The address of this function lies inside the DLL, which identifies the module whatever its
  // file is called. The reference count is left alone, so there is nothing to free.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

// The crash folder with a trailing backslash, created when missing; empty when it cannot be made.
std::wstring CrashFolder() {
  std::wstring folder = ModulePath(ThisModule());
  const size_t slash = folder.rfind(L'\\');
  if (slash == std::wstring::npos) return {};
  // Keeps the backslash: "C:\App\CrashReport.dll" becomes "C:\App\", and the folder returned is
  // "C:\App\crash\".
  folder.erase(slash + 1);
  folder += L"crash";
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return {};
  return folder + L'\\';
}

std::wstring ProgramName() {
  const std::wstring path = ModulePath(nullptr);
  // Without a backslash rfind gives npos, and npos + 1 wraps to 0, so the whole text is returned;
  // an empty path stays empty.
  return path.substr(path.rfind(L'\\') + 1);
}

std::string ToUtf8(const std::wstring& text) {
  // The length is passed explicitly, so no terminator is counted and empty text gives an empty
  // result.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string out(size > 0 ? size : 0, '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], size, nullptr,
                        nullptr);
  return out;
}

// Appends "<local time> <pid> <program> <event>" to the call record.
void Record(const std::wstring& event) {
  const std::wstring folder = CrashFolder();
  if (folder.empty()) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t head[64];
  swprintf(head, 64, L"%04u-%02u-%02u %02u:%02u:%02u %lu ", now.wYear, now.wMonth, now.wDay, now.wHour,
           now.wMinute, now.wSecond, GetCurrentProcessId());
  const std::string line = ToUtf8(head + ProgramName() + L' ' + event) + "\r\n";
  // Append access makes each write land at the end of the file, and sharing lets several processes
  // keep the log open together. If it cannot be opened, the entry is dropped silently.
  HANDLE file =
      CreateFileW((folder + L"CrashReport.log").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

// Writes crash\<program>_<date>-<time>_<pid>.dmp; answers the file name, empty on failure.
std::wstring WriteDump(EXCEPTION_POINTERS* exception) {
  const std::wstring folder = CrashFolder();
  if (folder.empty()) return {};
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t stamp[64];
  swprintf(stamp, 64, L"_%04u%02u%02u-%02u%02u%02u_%lu.dmp", now.wYear, now.wMonth, now.wDay, now.wHour,
           now.wMinute, now.wSecond, GetCurrentProcessId());
  const std::wstring path = folder + ProgramName() + stamp;
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  MINIDUMP_EXCEPTION_INFORMATION info = {};
  // The filter runs on the thread that raised the exception, so the current thread is the one to
  // name in the dump. The pointers belong to this same process, hence ClientPointers is FALSE.
  info.ThreadId = GetCurrentThreadId();
  info.ExceptionPointers = exception;
  info.ClientPointers = FALSE;
  const BOOL written = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal,
                                         exception ? &info : nullptr, nullptr, nullptr);
  CloseHandle(file);
  // An incomplete dump is removed. The file was opened without sharing, so it has to be closed
  // before it can be deleted.
  if (!written) {
    DeleteFileW(path.c_str());
    return {};
  }
  return path.substr(folder.size());
}

// The dump is written first so that the log entry can name it; an access violation is logged as
// "Crash C0000005" and the file name. The return value ends the process without the system's error
// dialog, and the previous filter is not called.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
  const std::wstring dump = WriteDump(exception);
  wchar_t code[32];
  swprintf(code, 32, L"%08lX",
           exception && exception->ExceptionRecord ? exception->ExceptionRecord->ExceptionCode : 0UL);
  Record(L"Crash " + std::wstring(code) + L' ' + (dump.empty() ? std::wstring(L"(no dump)") : dump));
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

extern "C" {

int Initialize() {
  // The exchange lets only the first call install the filter. A second installation would save
  // this DLL's own filter as the previous one, and OnExiting would then put that back.
  if (InterlockedExchange(&g_installed, 1) == 0)
    g_previousFilter = SetUnhandledExceptionFilter(OnUnhandledException);
  Record(L"Initialize");
  return 1;
}

int OnExiting() {
  // Restores the filter only if one is installed, so a call without Initialize, or a repeated one,
  // changes nothing but the log.
  if (InterlockedExchange(&g_installed, 0) == 1) SetUnhandledExceptionFilter(g_previousFilter);
  Record(L"OnExiting");
  return 1;
}

}  // extern "C"
