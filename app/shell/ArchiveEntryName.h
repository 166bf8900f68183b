// The one rule for the names of entries unpacked from packages (skin packages at start-up and
// the update's packages): an entry lands inside the package's folder or not at all.
#pragma once

#include <afx.h>

// The longest entry name that is unpacked, in characters.
constexpr int kMaxArchiveEntryName = 259;

// True when the name (with "/" or "\" between its parts) stays inside the folder it is unpacked
// into: not empty and at most kMaxArchiveEntryName characters, not absolute ("\x", "/x"), no
// drive and no ":" anywhere, no part made only of dots and blanks (".", "..", "...") and no
// part that Windows takes for a device (CON, NUL, AUX, PRN, COM1-9, LPT1-9, with any extension),
// and no control characters.
bool IsSafeArchiveEntryName(LPCWSTR name);

// The target of a safe entry: `folder` (without a trailing backslash) + "\" + the name with "/"
// turned into "\", checked once more against the folder's full path. FALSE for an unsafe name.
BOOL GetArchiveEntryTarget(LPCWSTR folder, LPCWSTR name, CString* target);
