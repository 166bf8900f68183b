// Whole files for the tests: what a test writes as its fixture and reads back from the code under
// test, byte for byte.
#pragma once

#include <windows.h>

#include <string>

namespace zyntest {

// The whole file, read while others may still write or delete it; empty when it is missing.
std::string ReadBytes(const std::wstring& path);
// Creates or replaces the file with exactly these bytes (a read-only file is replaced too, and
// missing folders on the way are created); false when it could not be written whole.
bool WriteBytes(const std::wstring& path, const std::string& bytes);
bool Exists(const std::wstring& path);
// Creates every missing folder of `path` up to its last backslash.
void CreateFoldersFor(const std::wstring& path);

}  // namespace zyntest
