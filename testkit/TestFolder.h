// For the stand-ins' tests: fresh folders under the temporary folder, named after the test
// process so that tests running side by side never share one, and deleted when the test program
// ends.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "StagedFolder.h"

inline std::wstring TempFolder(const wchar_t* name) {
  struct Folders {
    std::vector<std::wstring> made;
    ~Folders() {
      for (const std::wstring& folder : made) zyntest::DeleteTree(folder);
    }
  };
  static Folders folders;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + name + L"-" + std::to_wstring(GetCurrentProcessId()) +
                        L"-" + std::to_wstring(folders.made.size());
  CreateDirectoryW(folder.c_str(), nullptr);
  folders.made.push_back(folder);
  return folder;
}
