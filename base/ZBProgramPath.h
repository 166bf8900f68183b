#pragma once
// Paths in the program folder.
#include <windows.h>

#include <string>

// The folder of `module` (null: the running program) in long-path form with a trailing
// backslash; empty when the module's path cannot be read.
std::wstring ZBGetModuleFolder(HMODULE module);

// The main program's executable in the program folder.
std::wstring GetMainProgramExePath();
