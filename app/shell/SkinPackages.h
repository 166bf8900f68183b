// The skin packages: every non-empty file under the Skin folder whose name holds ".uiz" is a zip
// package that start-up unpacks into the folder that holds it and then empties (truncates to 0
// bytes), so that each package is unpacked once. Entry names go through the archive entry rule:
// an unsafe entry is skipped, and nothing outside the package's folder is deleted or written.
#pragma once

#include <afx.h>

// Program folder + "Skin".
CString GetSkinFolder();

// Walks `folder` and its subfolders and expands every package found; 1 when all succeeded, 0 at
// the first failure (the walk stops there).
BOOL ExpandSkinPackages(LPCWSTR folder);

// Expands one package into `folder` and empties it; 1 on success and for a file that is no zip
// archive (left as it is), 0 when an entry could not be written or the package not emptied.
BOOL ExpandSkinPackage(LPCWSTR folder, LPCWSTR package);

// Start-up's expansion: ExpandSkinPackages, repeated after `retryMs` while it fails, at most
// `retries` times; 1 when the last attempt succeeded. Start-up goes on either way, with the
// packages as they are (the skin loader reads packages that are still full).
constexpr int kSkinPackageRetries = 10;
constexpr DWORD kSkinPackageRetryMs = 500;
BOOL ExpandSkinPackagesWithRetry(LPCWSTR folder, int retries = kSkinPackageRetries,
                                 DWORD retryMs = kSkinPackageRetryMs);
