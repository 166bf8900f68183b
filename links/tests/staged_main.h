// What the tests of a staged program folder know of where they came from.
#pragma once

#include <windows.h>

#include <string>

namespace linkstest {

// The build's bin folder the test program was staged from, with a trailing backslash.
std::wstring BinFolder();

// Runs a program with this process's standard handles and waits for it; its exit code.
DWORD RunInheriting(const std::wstring& program, const std::wstring& arguments);

}  // namespace linkstest
