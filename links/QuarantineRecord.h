// The record of one quarantined file, as the store takes it when a file is added and gives it back
// when its items are enumerated. Shared by the store library, the service's quarantine adapter and
// the quarantine viewer; little-endian, 3144 bytes.
#pragma once

#include <windows.h>

#include <cstddef>

constexpr DWORD kQuarantineTextChars = 260;

struct QuarantineRecord {
  BYTE storeData[8];                         // the store's own: the original size of the file
  DWORD dwNumber1;                           // the store's item serial number
  DWORD dwNumber2;                           // CRC-32 of the original content
  DWORD dwNumber3;                           // the file's attributes when it was taken
  SYSTEMTIME stTime;                         // when the item was taken (local time)
  WCHAR szFormerPath[kQuarantineTextChars];  // the full path the file had
  WCHAR szSource[kQuarantineTextChars];      // who quarantined it
  WCHAR szThreat[kQuarantineTextChars];      // the threat name
  WCHAR szStoreName[kQuarantineTextChars];   // the item's name inside the store
  BYTE unused[1028];
};

static_assert(sizeof(QuarantineRecord) == 3144, "QuarantineRecord is 3144 bytes");
static_assert(offsetof(QuarantineRecord, dwNumber1) == 8, "numbers follow the 8-byte head");
static_assert(offsetof(QuarantineRecord, stTime) == 20, "time at 20");
static_assert(offsetof(QuarantineRecord, szFormerPath) == 36, "former path at 36");
static_assert(offsetof(QuarantineRecord, szSource) == 556, "source at 556");
static_assert(offsetof(QuarantineRecord, szThreat) == 1076, "threat at 1076");
static_assert(offsetof(QuarantineRecord, szStoreName) == 1596, "store name at 1596");
static_assert(offsetof(QuarantineRecord, unused) == 2116, "unused tail at 2116");
