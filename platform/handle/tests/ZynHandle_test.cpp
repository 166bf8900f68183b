// The handle owner closes exactly once, keeps the last error across the close, and hands its
// handle over on a move.
#include "ZynHandle.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// The query fails for a closed handle, which tells closed from open as long as no new handle has
// taken the same value in between.
bool IsOpen(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != FALSE;
}

TEST(ZynHandleTest, ClosesOnceAndKeepsTheLastError) {
  HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(raw, nullptr);
  {
    ZynKernelHandle event(raw);
    ZynKernelHandle moved(std::move(event));
    EXPECT_FALSE(event.IsValid());
    EXPECT_EQ(moved.Get(), raw);
    // Set while both owners are alive: moved then closes the event, and event, emptied by the
    // move, closes nothing.
    SetLastError(ERROR_FILE_NOT_FOUND);
  }
  // Must be read before IsOpen, whose failing query sets an error of its own.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(IsOpen(raw));

  ZynKernelHandle none(INVALID_HANDLE_VALUE);
  EXPECT_FALSE(none) << "INVALID_HANDLE_VALUE owns nothing and is never closed";
  HANDLE kept = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ZynKernelHandle given(kept);
  EXPECT_EQ(given.Release(), kept);
  EXPECT_TRUE(IsOpen(kept)) << "a released handle stays open";
  // After Release the test owns the event again, so it has to close it itself.
  CloseHandle(kept);
}

TEST(ZynHandleTest, ReceivesKeysAndServiceHandlesThroughOutputArguments) {
  ZynRegKey key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, key.Receive()), ERROR_SUCCESS);
  EXPECT_TRUE(key);
  DWORD subkeys = 0;
  // Querying through the key shows that the slot received a working handle, not just a non-null
  // value.
  EXPECT_EQ(RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  ZynServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  EXPECT_TRUE(manager);
  ZynModule module(LoadLibraryW(L"version.dll"));
  ASSERT_TRUE(module);
  EXPECT_NE(ZynGetProc<FARPROC>(module.Get(), "GetFileVersionInfoW"), nullptr);
}

}  // namespace
