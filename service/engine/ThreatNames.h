// What the name of a threat or of a scanned file tells the handling: threats the engine may
// disinfect, and archives, which are never disinfected in place.
#pragma once

#include <windows.h>

// Threat names beginning with "Win32." (case-sensitive).
bool IsWin32ThreatName(LPCWSTR threat);
// Archives by extension: .7z .gz .msi .zip .rar .cab .tar .arj .lha .lzh .taz .tgz .iso.
bool IsArchiveName(LPCWSTR path);
