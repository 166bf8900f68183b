// The MD5 digest of a file's content, the key of the white cache. Read through a handle the
// caller holds (its file position is kept) or by path.
#pragma once

#include <windows.h>

#include <string>

struct FileDigest {
  BYTE md5[16] = {};
  ULONGLONG size = 0;
};

enum class DigestResult { kDone, kTooLarge, kFailed };

// Files larger than maxSize are not read.
DigestResult DigestFile(HANDLE file, const wchar_t* path, ULONGLONG maxSize, FileDigest& digest);

std::string DigestHex(const BYTE (&md5)[16]);
bool DigestFromHex(const char* text, size_t length, BYTE (&md5)[16]);
