// The binding tests run in a staged program folder that holds the test program, Stowbin.dll
// (imported) and a program that stands in for the viewer; they copy wlist.dll and AVCheck.dll in
// as each test needs them.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "StagedFolder.h"
#include "bindings_test.h"

namespace bindingstest {

std::wstring BinFile(const wchar_t* name) { return zyntest::BuildBinFolder() + name; }

std::wstring ProgramFile(const wchar_t* name) { return zyntest::BinFolder() + name; }

}  // namespace bindingstest

int wmain(int argc, wchar_t** argv) {
  const int staged = zyntest::RunInStagedFolder(argc, argv, {L"Stowbin.dll"});
  if (staged != -1)
    return staged;
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
