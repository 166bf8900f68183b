// The viewer's tests run in a program folder of their own: the trusted list they change is its
// sl.db.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "StagedFolder.h"

int wmain(int argc, wchar_t** argv) {
  const int staged = zyntest::RunInStagedFolder(argc, argv, {L"Stowbin.dll", L"Router.dll"});
  if (staged != -1) return staged;
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
