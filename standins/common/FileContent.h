// Whole-file reads with a size bound, and replacements that never leave a half-written file under
// the final name: the new content goes to a file beside the old one, which is then renamed over it.
#pragma once

#include <windows.h>

#include <string>

// Reads the whole file when it holds at most maxBytes; false (last error set) otherwise.
bool ReadFileContent(const std::wstring& path, size_t maxBytes, std::string& content);

// Writes the content to path + ".new", flushes it and renames it over path. The security
// attributes, when given, apply to the new file. False with the last error set on failure; the old
// file then stays as it was.
bool ReplaceFileContent(const std::wstring& path, const void* data, size_t size,
                        SECURITY_ATTRIBUTES* security = nullptr);

// The name the replacement is written under before the rename.
std::wstring ReplacementPath(const std::wstring& path);
