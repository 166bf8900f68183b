// The virus library's state as the update engine writes it into Plugins\update.txt: lines
// "Signature number: N", "Update time GMT: seconds since 1970" and "Version: text".
#pragma once

#include <afx.h>

// Reads `path` (by default GetUpdateInfoPath()); a later line overrides an earlier one. FALSE,
// and the outputs unchanged, when the file cannot be read.
BOOL ReadLibraryVersionInfo(DWORD* updateTime, int* signatureNumber, CString* signatureText, CString* versionText,
                            LPCWSTR path = nullptr);
