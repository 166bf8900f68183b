// The binding tests run in a staged program folder that holds the test program, Stowbin.dll
// (imported) and a program that stands in for the viewer; they copy wlist.dll and AVCheck.dll in
// as each test needs them.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "StagedFolder.h"
#include "bindings_test.h"

namespace bindingstest {

std::wstring BinFile(const wchar_t* name) {
  WCHAR build[MAX_PATH] = {};
  GetEnvironmentVariableW(L"ZYN_BINARY_DIR", build, MAX_PATH);
  std::wstring folder = std::wstring(L"Z:") + build + L"/bin/";  // Wine's view of the build
  for (wchar_t& c : folder)
    if (c == L'/') c = L'\\';
  return folder + name;
}

std::wstring ProgramFile(const wchar_t* name) { return zyntest::BinFolder() + name; }

void WriteFileContent(const std::wstring& path, const std::string& content) {
  std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << content;
}

}  // namespace bindingstest

int wmain(int argc, wchar_t** argv) {
  const int staged = zyntest::RunInStagedFolder(argc, argv, {L"Stowbin.dll"});
  if (staged != -1)
    return staged;
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
