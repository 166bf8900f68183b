// Temporary files for the kit's callers.
#pragma once

#include <string>

// Makes a new empty file with a unique name in the system's temporary folder (GetTempFileNameW;
// the name begins with the first three characters of `prefix`) and answers its full path, or ""
// when none could be made. The caller owns the file and deletes it.
std::wstring CreateTempFileName(const wchar_t* prefix);
