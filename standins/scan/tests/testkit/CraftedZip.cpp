/*
 * Builds zip archives in memory by appending little-endian fields to a string, which allows
 * headers that a zip library would not write. CraftZip lays down local headers with their data,
 * remembers where each began, then writes the directory from those offsets and closes with the end
 * record. Member data goes in exactly as given, so callers prepare it first with DeflateRaw or
 * DeflatedZeros. Both of these feed one streaming deflate loop through a callback that supplies
 * the next piece of input.
 */
#include "CraftedZip.h"

#include <zlib.h>

#include <algorithm>

namespace enginetest {

namespace {

constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr uint16_t kVersion = 20;

// Low byte first, as zip requires: 0x0314 becomes 14 03. Put32 builds on this, so 0x04034B50 comes
// out as 50 4B 03 04.
void Put16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

void Put32(std::string& out, uint32_t value) {
  Put16(out, static_cast<uint16_t>(value & 0xFFFF));
  Put16(out, static_cast<uint16_t>(value >> 16));
}

// The fields local and central headers share, from "version needed" to the name's length.
void PutCommon(std::string& out, const CraftedMember& member) {
  Put16(out, kVersion);
  Put16(out, 0);  // flags
  Put16(out, member.deflated ? kMethodDeflated : kMethodStored);
  Put16(out, 0);       // time
  Put16(out, 0x21);    // date: 1980-01-01
  Put32(out, 0);       // CRC: what an attacker writes is not checked before the bytes are read
  Put32(out, static_cast<uint32_t>(member.stored.size()));
  // Written as declared, without comparing it to the data, whereas the compressed size above is
  // the true length and leads readers to the next header.
  Put32(out, member.declaredSize);
  Put16(out, static_cast<uint16_t>(member.name.size()));
  Put16(out, 0);  // extra field
}

// Deflates what `next` hands out (false when it has no more) into `out`.
template <typename Source>
std::string Deflate(Source next) {
  z_stream stream{};
  // Negative window bits select raw deflate, the form zip members hold, without zlib header or
  // checksum.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  std::string out;
  std::string piece;
  std::vector<Bytef> buffer(1 << 16);
  for (bool more = true; more;) {
    // A false return still comes with a piece, possibly empty: it is the last one and is
    // compressed with Z_FINISH, which ends the stream.
    more = next(piece);
    stream.next_in = reinterpret_cast<Bytef*>(&piece[0]);
    stream.avail_in = static_cast<uInt>(piece.size());
    // A full output buffer means more may be pending, so deflate runs again until it leaves room;
    // stopping earlier would lose output.
    do {
      stream.next_out = buffer.data();
      stream.avail_out = static_cast<uInt>(buffer.size());
      deflate(&stream, more ? Z_NO_FLUSH : Z_FINISH);
      out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  return out;
}

}  // namespace

std::string CraftZip(const std::vector<CraftedMember>& members, int listings) {
  std::string zip;
  std::vector<uint32_t> offsets;
  for (const CraftedMember& member : members) {
    // Taken before the header is appended. With a one-letter name and 3 data bytes, the first
    // member fills 30 + 1 + 3 bytes, so the second offset is 34.
    offsets.push_back(static_cast<uint32_t>(zip.size()));
    Put32(zip, 0x04034B50);
    PutCommon(zip, member);
    zip += member.name;
    zip += member.stored;
  }
  const uint32_t directory = static_cast<uint32_t>(zip.size());
  for (int listing = 0; listing < listings; ++listing) {
    for (size_t i = 0; i < members.size(); ++i) {
      Put32(zip, 0x02014B50);
      Put16(zip, kVersion);  // made by
      PutCommon(zip, members[i]);
      Put16(zip, 0);  // comment
      Put16(zip, 0);  // disk
      Put16(zip, 0);  // internal attributes
      Put32(zip, 0);  // external attributes
      Put32(zip, offsets[i]);
      zip += members[i].name;
    }
  }
  const uint32_t entries = static_cast<uint32_t>(members.size() * listings);
  // Measured before the end record is appended, so that it covers the directory entries alone.
  const uint32_t directorySize = static_cast<uint32_t>(zip.size()) - directory;
  Put32(zip, 0x06054B50);
  Put16(zip, 0);
  Put16(zip, 0);
  // The field has 16 bits: 2 members listed 40000 times make 80000 entries, written as 65535
  // instead of wrapping to 14464.
  Put16(zip, static_cast<uint16_t>(std::min<uint32_t>(entries, 0xFFFF)));
  Put16(zip, static_cast<uint16_t>(std::min<uint32_t>(entries, 0xFFFF)));
  Put32(zip, directorySize);
  Put32(zip, directory);
  Put16(zip, 0);
  return zip;
}

std::string DeflateRaw(const std::string& bytes) {
  bool given = false;
  return Deflate([&](std::string& piece) {
    piece = given ? std::string() : bytes;
    given = true;
    return false;
  });
}

std::string DeflatedZeros(uint64_t zeros, const std::string& tail) {
  constexpr size_t kPiece = 1 << 20;
  uint64_t left = zeros;
  bool tailGiven = false;
  return Deflate([&](std::string& piece) {
    if (left > 0) {
      // Zeros come in pieces of at most 1 MiB, so memory use does not grow with the requested
      // count; the tail follows once none are left.
      piece.assign(static_cast<size_t>(std::min<uint64_t>(left, kPiece)), '\0');
      left -= piece.size();
      return true;
    }
    piece = tailGiven ? std::string() : tail;
    tailGiven = true;
    return false;
  });
}

}  // namespace enginetest
