// The driver file that an "ImagePath" value names.
#include <gtest/gtest.h>

#include "FlDriverKey.h"

TEST(FlDriverKeyTest, ResolvesEveryFormOfImagePath) {
  WCHAR windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring win = windows;
  const struct {
    const WCHAR* imagePath;
    std::wstring file;
  } cases[] = {
      {L"system32\\drivers\\bdfsfltr.sys", win + L"\\system32\\drivers\\bdfsfltr.sys"},
      {L"\\SystemRoot\\System32\\drivers\\bdfsfltr.sys", win + L"\\System32\\drivers\\bdfsfltr.sys"},
      {L"\\systemroot\\x.sys", win + L"\\x.sys"},
      {L"\\??\\D:\\drivers\\bdfsfltr.sys", L"D:\\drivers\\bdfsfltr.sys"},
      {L"E:\\bdfsfltr.sys", L"E:\\bdfsfltr.sys"},
  };
  for (const auto& c : cases) EXPECT_EQ(FlDriverKey::ResolveImagePath(c.imagePath), c.file) << c.imagePath;
}
