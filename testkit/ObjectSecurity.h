// The security of a kernel object (a pipe end) as another process reads it back, for the tests
// of the rights the suite sets.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace zyntest {

// "owner <SID>", then one "allow|deny 0x<mask> <SID>" line per entry of the DACL, in order; empty
// when the descriptor cannot be read.
std::vector<std::wstring> SecurityOf(HANDLE object);
// True when the DACL is protected from inherited entries.
bool IsDaclProtected(HANDLE object);

}  // namespace zyntest
