#pragma once
// Whether an executable comes from the product's maker.
#include <windows.h>

// TRUE when the file's verified Authenticode signer is the maker (then *byAuthenticode = 1) or,
// when no Authenticode signature verifies, its maker signature resource does.
BOOL IsFileSignedByMaker(const wchar_t* path, DWORD* byAuthenticode);
