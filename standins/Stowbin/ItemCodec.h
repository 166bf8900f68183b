// The content of a quarantined file as the store keeps it: deflated with zlib, then scrambled.
#pragma once

#include <windows.h>

struct PackedContent {
  ULONGLONG originalSize = 0;
  ULONGLONG packedSize = 0;
  DWORD crc = 0;  // CRC-32 of the original content
};

// Reads the source from its current position to its end and writes the packed form to the target
// at the target's position. False with the last error set when reading or writing failed.
bool PackContent(HANDLE source, HANDLE target, DWORD seed, PackedContent& packed);

// Reads packed.packedSize bytes from the item at its position and writes the original content to
// the target. False (ERROR_FILE_CORRUPT) when the stream is damaged or does not give back exactly
// the size and CRC it was stored with; other errors as reading or writing set them.
bool UnpackContent(HANDLE item, HANDLE target, DWORD seed, const PackedContent& packed);
