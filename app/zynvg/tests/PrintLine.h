// The test programs' answers on standard output: one line of UTF-8 each, flushed at once (the
// C runtime's wide output fails on non-ASCII text in a pipe).
#pragma once

#include <string>

void PrintLine(const std::wstring& line);
