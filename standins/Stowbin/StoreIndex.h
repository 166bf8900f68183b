// The store's index: the records of its items, in the order they were taken. The file starts
// with a header, then one entry per item (the record and its CRC-32). It is replaced as a whole
// (written beside the old one, then renamed), and a reader takes every complete entry whose CRC
// holds, so an index cut short by a crash still gives every item written before the cut.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "QuarantineRecord.h"

// The most items a store holds; the index is never read past them.
constexpr size_t kMaxStoreItems = 20000;

std::wstring IndexPath(const std::wstring& folder);

// The records of the index; empty when there is none. False when the index exists but cannot be
// read or is not an index.
bool ReadStoreIndex(const std::wstring& folder, std::vector<QuarantineRecord>& records);

bool WriteStoreIndex(const std::wstring& folder, const std::vector<QuarantineRecord>& records);

// Store names are the store's own: "ZQ" and 16 upper-case hex digits.
bool IsStoreName(const wchar_t* name);
