// Helpers of the ZB library's tests: the thread's error record as fields, and an MD5 from the
// platform's crypto provider to check digests against.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "ZBErrObj.h"

namespace zbtest {

struct RecordedError {
  THREADERRORTYPE kind;
  LONG code;
  std::wstring line;     // the one-line text form
  std::wstring message;  // its last field
};

RecordedError LastError();

using Digest = std::array<BYTE, 16>;
// MD5 through the CryptoAPI (advapi32), independent of the library's own.
Digest ReferenceMd5(const void* data, size_t length);
inline Digest ReferenceMd5(const std::vector<BYTE>& data) { return ReferenceMd5(data.data(), data.size()); }
Digest ToDigest(const BYTE* bytes);

}  // namespace zbtest
