#pragma once
// Conversions between the narrow text of skin documents and packages and the toolkit's UTF-16.
#include <comutil.h>
#include <windows.h>

#include <string>

// Converts the zero-terminated text with MultiByteToWideChar in the code page (65001 for UTF-8
// documents, CP_ACP otherwise) and assigns it to `out`. The string holds the characters without
// the terminator, so that it compares equal to the same text written as a literal. A null text
// or a failed conversion gives an empty string.
void MultiByteToBstr(_bstr_t& out, const char* text, UINT codePage);

// The zero-terminated UTF-16 text in the code page (without the terminator); empty for a null
// text or a failed conversion.
std::string WideToMultiByte(LPCWSTR text, UINT codePage);
