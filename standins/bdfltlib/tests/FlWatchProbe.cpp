// For the host-side watch test: starts the driver's scanner with watch mode on, creates a fresh
// folder on drive C:, prints "ready <folder>" and then the path of every file the driver reports,
// one UTF-8 line each, until its standard input ends.
#include <windows.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "FlApi.h"
#include "FlTestDriver.h"
#include "StagedFolder.h"
#include "TestFiles.h"

namespace {

std::mutex g_output;

void PrintLine(const std::wstring& text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
  std::string line(bytes, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &line[0], bytes,
                      nullptr, nullptr);
  std::lock_guard<std::mutex> lock(g_output);
  fwrite(line.data(), 1, line.size(), stdout);
  fputc('\n', stdout);
  fflush(stdout);
}

LONG WINAPI Reported(ULONG, ULONG, const WCHAR* path, HANDLE*, ULONG_PTR, ULONG_PTR, ULONG_PTR,
                     ULONG_PTR, ULONG) {
  PrintLine(path);
  return 1;
}

}  // namespace

int wmain() {
  const std::wstring folder = L"C:\\zynflt-native-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring driverFile = folder + L"-bdfsfltr.sys";
  zyntest::WriteBytes(driverFile, "placeholder");
  int code = 1;
  {
    fltest::DriverKey key(driverFile);
    BYTE loaded = 0;
    FlSetOpt(kFlCallbackScanFile, 0, reinterpret_cast<ULONG_PTR>(&Reported));
    if (FlStartDriver(0, &loaded) == FL_SUCCESS &&
        FlStartScanner2(1, 4, 1, 1, 23, 0, 0) == FL_SUCCESS) {
      CreateDirectoryW(folder.c_str(), nullptr);
      PrintLine(L"ready " + folder);
      char buffer[64];
      DWORD read = 0;
      while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) &&
             read > 0) {
      }
      code = 0;
    }
    FlStopDriver();
  }
  zyntest::DeleteTree(folder);
  DeleteFileW(driverFile.c_str());
  return code;
}
