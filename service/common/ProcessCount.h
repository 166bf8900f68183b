// Counting the running processes of one executable file name.
#pragma once

#include <windows.h>

// The number of running processes whose executable file name equals `name` without regard to
// case; 0 for an empty name or when the process list cannot be taken.
int CountProcessesByName(const wchar_t* name);
