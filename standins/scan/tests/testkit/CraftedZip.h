// Zip archives written byte by byte, as an attacker would make them: members whose headers
// declare sizes that are not what the members hold, and directories that list one member many
// times over (a zip bomb).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace enginetest {

struct CraftedMember {
  std::string name;
  std::string stored;          // the member's bytes in the archive: deflated unless `deflated` is false
  bool deflated = true;
  uint32_t declaredSize = 0;   // the expanded size both headers declare
};

// The archive: each member's local header and bytes, then a directory that lists every member
// `listings` times, each listing pointing at the member's one local header.
std::string CraftZip(const std::vector<CraftedMember>& members, int listings = 1);

// Raw deflate (no zlib header) of the bytes.
std::string DeflateRaw(const std::string& bytes);
// `zeros` zero bytes followed by `tail`, deflated without ever holding them expanded.
std::string DeflatedZeros(uint64_t zeros, const std::string& tail = std::string());

}  // namespace enginetest
