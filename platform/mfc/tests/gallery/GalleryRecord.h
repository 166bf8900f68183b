// What the gallery reports to its test: one "key=value" line per fact on stdout, in UTF-8.
#pragma once

#include <afxwin.h>

#include <string>

void Record(const wchar_t* key, const std::wstring& value);
void Record(const wchar_t* key, long long value);
// The window messages of the creation record by name ("WM_CREATE").
std::wstring MessageName(UINT message);
