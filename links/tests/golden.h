// Byte files for the tests of the program-folder files: the golden files of links/tests/data and
// the files the code under test wrote.
#pragma once

#include <string>

namespace linkstest {

// links/tests/data/<name> of the source tree (ZYN_SOURCE_DIR).
std::string ReadGolden(const char* name);
// The whole file; empty when it is missing.
std::string ReadBytes(const std::wstring& path);
void WriteBytes(const std::wstring& path, const std::string& bytes);
bool Exists(const std::wstring& path);

}  // namespace linkstest
