// Main of the test programs whose tests need a program folder of their own (they copy what each
// test needs into it from zyntest::BuildBinFolder()).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "StagedFolder.h"

int wmain(int argc, wchar_t** argv) {
  const int staged = zyntest::RunInStagedFolder(argc, argv, {});
  if (staged != -1) return staged;
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
