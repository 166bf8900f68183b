/*
 * Finds the file offset of a PE image's entry point by walking from the DOS header to the section
 * table and mapping the entry address through the section that holds it, checking each position
 * against the given length before reading there.
 */
#include "PeEntryPoint.h"

#include <cstring>

namespace scanengine {

namespace {

template <typename T>
T ReadLe(const uint8_t* p) {
  T value;
  memcpy(&value, p, sizeof(T));
  return value;
}

}  // namespace

int64_t PeEntryPointOffset(const uint8_t* head, size_t length) {
  if (length < 0x40 || head[0] != 'M' || head[1] != 'Z') return -1;
  const uint32_t pe = ReadLe<uint32_t>(head + 0x3C);
  // Testing pe against length first keeps the subtraction from wrapping; 24 bytes cover the
  // signature and the file header.
  if (pe > length || length - pe < 24 || memcmp(head + pe, "PE\0\0", 4) != 0) return -1;
  const uint16_t sections = ReadLe<uint16_t>(head + pe + 6);
  const uint16_t optionalSize = ReadLe<uint16_t>(head + pe + 20);
  const size_t optional = pe + 24;
  if (optionalSize < 20 || length - optional < optionalSize) return -1;
  const uint32_t entry = ReadLe<uint32_t>(head + optional + 16);
  const size_t table = optional + optionalSize;
  for (uint16_t i = 0; i < sections; ++i) {
    const size_t at = table + static_cast<size_t>(i) * 40;
    if (at > length || length - at < 40) return -1;
    const uint32_t virtualSize = ReadLe<uint32_t>(head + at + 8);
    const uint32_t address = ReadLe<uint32_t>(head + at + 12);
    const uint32_t rawSize = ReadLe<uint32_t>(head + at + 16);
    const uint32_t rawOffset = ReadLe<uint32_t>(head + at + 20);
    const uint32_t extent = virtualSize > rawSize ? virtualSize : rawSize;
    // With address 0x1000, rawOffset 0x400 and entry 0x1234, the result is 0x400 + 0x234 = 0x634.
    if (entry >= address && entry - address < extent) return static_cast<int64_t>(rawOffset) + (entry - address);
  }
  return entry;  // inside the headers
}

}  // namespace scanengine
