// The compiled form of a signature set, as the engine cache holds it: a header, then the
// sections of SignatureLayout.h, each aligned to 8 bytes. BuildImage lays a parsed set out so
// (its hashes sorted, its anchor tables built); SignatureDatabase reads it in place.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "SignatureLayout.h"
#include "SignatureSet.h"

namespace scanengine {

// A signature file the set was compiled from.
struct SignatureSource {
  std::wstring name;  // file name inside the Plugins folder
  ULONGLONG size = 0;
  ULONGLONG time = 0;  // last write, FILETIME
  bool operator==(const SignatureSource& other) const {
    return name == other.name && size == other.size && time == other.time;
  }
};

std::string SerializeSources(const std::vector<SignatureSource>& sources);
// False unless the bytes are exactly a list SerializeSources wrote.
bool ParseSources(const char* bytes, size_t size, std::vector<SignatureSource>& sources);

// The image of the set (which it sorts); empty when the set is too large for one.
std::string BuildImage(SignatureSet& set, const std::vector<SignatureSource>& sources);

constexpr size_t kMaxImageBytes = 512u << 20;

// The CRC-32 of a whole image (at least its header), its CRC field counted as zero.
uint32_t ImageCrc(const uint8_t* image, size_t size);

}  // namespace scanengine
