// The detector's signature file AVLib.dat: UTF-8 text, first line "ZynAVLib 1", then one
// "[product]" section per product with lines "name = value":
//   kind, subid     numbers that callers use to tell products apart
//   name, vendor    texts
//   key             an uninstall key under HKEY_LOCAL_MACHINE (any number of them)
//   file            a file whose presence shows the product; environment strings are expanded
//   uninstall       the uninstaller's command line when no uninstall key names one
// Lines starting with "#" and empty lines are skipped.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct ProductSignature {
  DWORD kind = 0;
  DWORD subId = 0;
  std::wstring name;
  std::wstring vendor;
  std::vector<std::wstring> keys;
  std::vector<std::wstring> files;
  std::wstring uninstall;
};

// False (ERROR_BAD_FORMAT, or the read error) when the file is not a signature file.
bool LoadProductLibrary(const std::wstring& path, std::vector<ProductSignature>& products);
