// The single-instance guard in one process: a second holder of the name is refused until the
// first lets it go; names are cut to fit.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ViewerStartup.h"

namespace {

std::string TestName() { return "ZynViewerGuardTest" + std::to_string(GetCurrentProcessId()); }

TEST(NamedMutexGuard, OneHolderAtATime) {
  for (BOOL global : {TRUE, FALSE}) {
    auto first = std::make_unique<NamedMutexGuard>(TestName().c_str(), global);
    EXPECT_TRUE(first->Acquire());
    NamedMutexGuard second(TestName().c_str(), global);
    EXPECT_FALSE(second.Acquire());
    first.reset();
    NamedMutexGuard third(TestName().c_str(), global);
    EXPECT_TRUE(third.Acquire());
  }
}

TEST(NamedMutexGuard, NamesAreCutToFit) {
  const std::string name(300, 'n');
  NamedMutexGuard global(name.c_str(), TRUE);
  EXPECT_EQ("Global\\" + std::string(252, 'n'), global.Name());
  NamedMutexGuard local(name.c_str(), FALSE);
  EXPECT_EQ(std::string(259, 'n'), local.Name());
  NamedMutexGuard viewer(kViewerMutexName, TRUE);
  EXPECT_STREQ("Global\\ZynRidad", viewer.Name());
}

}  // namespace
