// One item of the store: a file named after the item's store name that holds a header (with a
// copy of the item's record, so that an item can be listed again when the index lost it) and the
// packed content. An item file only ever appears complete: it is written under a temporary name
// and renamed.
#pragma once

#include <windows.h>

#include <string>

#include "QuarantineRecord.h"

std::wstring ItemPath(const std::wstring& folder, const wchar_t* storeName);
// The pattern of the names items are written under before they are complete.
std::wstring PartialItemPattern(const std::wstring& folder);
std::wstring ItemPattern(const std::wstring& folder);

// Packs the source file into the item named by the record's store name. Fills the record's
// original size and content CRC. False with the last error set; nothing is left behind then.
bool WriteItem(const std::wstring& folder, HANDLE source, QuarantineRecord& record);

// The record kept in a complete item file; false when the file is no intact item.
bool ReadItemRecord(const std::wstring& itemPath, QuarantineRecord& record);

// Writes the item's original content to the destination, which must not exist yet. The content is
// checked against its size and CRC before it appears under the destination's name.
bool RestoreItemContent(const std::wstring& folder, const QuarantineRecord& record,
                        const std::wstring& destination);
