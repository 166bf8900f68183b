// The crash reporter in a staged program folder: a crashing program leaves a minidump in the
// folder's crash folder, and every call of the reporter is recorded.
#include <gtest/gtest.h>
#include <windows.h>

#include "StagedFolder.h"

namespace {

// Gives the first match as a path relative to the staged folder, since FindFirstFileW returns only
// the bare file name; empty when nothing matches.
std::wstring FindDump(const zyntest::StagedFolder& folder) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder / L"crash\\crash_target.exe_*.dmp").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return {};
  FindClose(find);
  return std::wstring(L"crash\\") + found.cFileName;
}

TEST(CrashReport, UnhandledExceptionLeavesAMinidumpAndARecord) {
  zyntest::StagedFolder folder({L"CrashReport.dll", L"crash_target.exe"});
  const DWORD code = folder.Run(L"crash_target.exe", L"crash");
  EXPECT_NE(code, 0u);
  // STILL_ACTIVE (259) is what Windows reports for a process that has not ended, so it would not
  // prove a crash.
  EXPECT_NE(code, static_cast<DWORD>(STILL_ACTIVE));

  const std::wstring dump = FindDump(folder);
  ASSERT_FALSE(dump.empty());
  EXPECT_EQ(folder.ReadFile(dump).substr(0, 4), "MDMP");

  const std::string record = folder.ReadFile(L"crash\\CrashReport.log");
  EXPECT_NE(record.find(" crash_target.exe Initialize\r\n"), std::string::npos);
  // C0000005 is the access violation raised by the target's write through a null pointer; the
  // match stops at the underscore because the rest of the dump's name varies.
  EXPECT_NE(record.find(" crash_target.exe Crash C0000005 crash_target.exe_"), std::string::npos);
  EXPECT_EQ(record.find("OnExiting"), std::string::npos);
}

TEST(CrashReport, NormalExitRecordsBothCallsAndWritesNoDump) {
  zyntest::StagedFolder folder({L"CrashReport.dll", L"crash_target.exe"});
  // Zero also rules out the target's own codes 2 (DLL not loaded) and 3 (export missing).
  EXPECT_EQ(folder.Run(L"crash_target.exe", L"exit"), 0u);
  EXPECT_TRUE(FindDump(folder).empty());
  const std::string record = folder.ReadFile(L"crash\\CrashReport.log");
  const size_t init = record.find(" crash_target.exe Initialize\r\n");
  const size_t exiting = record.find(" crash_target.exe OnExiting\r\n");
  // npos is the largest size_t, so without these checks a missing OnExiting would still satisfy
  // the order test below.
  ASSERT_NE(init, std::string::npos);
  ASSERT_NE(exiting, std::string::npos);
  EXPECT_LT(init, exiting);
}

}  // namespace
