// Shared fixtures of the MFC subset's tests.
#pragma once

// "病毒已清除" in code page 936 (GBK).
constexpr char kGbkVirusCleared[] = "\xb2\xa1\xb6\xbe\xd2\xd1\xc7\xe5\xb3\xfd";

// String table entries of test_strings.rc.
constexpr unsigned kTestStringId = 101;
constexpr unsigned kMissingStringId = 102;
