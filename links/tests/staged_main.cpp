// Main of the tests that need a program folder of their own (setting.ini, Zynverify.dll,
// Zynrp.exe beside the program): started from bin/, the test program copies itself into a fresh
// staged folder and runs the copy there with the same arguments and standard handles.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "StagedFolder.h"
#include "staged_main.h"

namespace {

const wchar_t kStagedVariable[] = L"ZYN_LINKS_BIN";

std::wstring OwnFileName() {
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return wcsrchr(path, L'\\') + 1;
}

}  // namespace

namespace linkstest {

std::wstring BinFolder() {
  WCHAR folder[MAX_PATH] = {};
  GetEnvironmentVariableW(kStagedVariable, folder, MAX_PATH);
  return folder;
}

DWORD RunInheriting(const std::wstring& program, const std::wstring& arguments) {
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(0);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  const std::wstring folder = program.substr(0, program.rfind(L'\\') + 1);
  if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(),
                      &startup, &process))
    return ~0u;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = ~0u;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return code;
}

}  // namespace linkstest

int main(int argc, char** argv) {
  if (!linkstest::BinFolder().empty()) {
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
  }
  const zyntest::StagedFolder folder;
  const std::wstring self = OwnFileName();
  if (!folder.CopyFromBin(self))
    return 2;
  SetEnvironmentVariableW(kStagedVariable, zyntest::BinFolder().c_str());
  // The arguments as they came, without the program's own name.
  std::wstring arguments = GetCommandLineW();
  const size_t skip = arguments[0] == L'"' ? arguments.find(L'"', 1) + 1 : arguments.find(L' ');
  arguments = skip == std::wstring::npos || skip >= arguments.size() ? L"" : arguments.substr(skip);
  return static_cast<int>(linkstest::RunInheriting(folder.Path() + self, arguments));
}
