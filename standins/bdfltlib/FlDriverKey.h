// The driver as the system knows it: its service key (HKLM SYSTEM\CurrentControlSet\Services\bdfsfltr)
// whose "ImagePath" names the driver file, and whose "Start" value 4 disables it.
#pragma once

#include <windows.h>

#include <string>

struct FlDriverKey {
  bool installed = false;  // the key names a driver file that exists
  bool disabled = false;   // "Start" is 4

  static FlDriverKey Read();
  // The file an "ImagePath" value names ("\SystemRoot\...", "\??\C:\...", a path relative to
  // the Windows folder, or a full path).
  static std::wstring ResolveImagePath(const std::wstring& imagePath);
};
