// Text and time conversions of the main program: the ANSI text of the statistics queries and the
// scan report, percent-encoding, shortened paths for tips and the library's GMT times.
#pragma once

#include <afx.h>

#include <string>

// The text in the ANSI code page (composite characters checked); empty for an empty text.
std::string ToAnsiString(const CString& text);

// Percent-encodes the bytes of an ANSI text: letters, digits and "." stay, a blank becomes "%20",
// every other byte "%" and two upper-case hexadecimal digits. A null text gives an empty string.
CString UrlEncode(const char* text);
// The same for a text first converted to the ANSI code page.
CString UrlEncode(const CString& text);

// A path of at least `n` characters with its folder part replaced by "\...\", cut to `n`
// characters, into `out` (room for n + 1); FALSE, and nothing written, for a shorter path.
BOOL CompactPathForTip(LPCWSTR path, int n, LPWSTR out);

// Seconds since 1970 (UTC) as a SYSTEMTIME in UTC.
void GmtSecondsToSystemTime(DWORD seconds, SYSTEMTIME* time);
