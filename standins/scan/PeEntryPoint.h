// Where a PE image's entry point lies in its file: what signatures anchored at "EP+n" count from.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scanengine {

// The file offset of a PE image's entry point, from its first bytes; -1 when they are no PE.
int64_t PeEntryPointOffset(const uint8_t* head, size_t length);

}  // namespace scanengine
