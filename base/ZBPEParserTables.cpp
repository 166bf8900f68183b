// ZBPEParser: import and export lists.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "ZBPEParser.h"

namespace {

// Names are read 32 bytes at a time, so a short name near the end of the file needs no full-size
// read.
constexpr DWORD kNamePiece = 32;
constexpr DWORD kDescriptorSize = sizeof(IMAGE_IMPORT_DESCRIPTOR);
// Keeps every slot and name position within a WORD and limits the function array to 65535 * 4 =
// 262140 bytes.
constexpr DWORD kMaxExportFunctions = 65535;

// One entry of the name array, kept with its original position because sorting by slot loses the
// array order.
struct NamePair {
  DWORD nameRva;
  WORD ordinal;   // index into the function array
  WORD position;  // index in the name array
};

template <class T>
ZBHeapPtr<T> AllocArray(DWORD count) {
  ZBHeapPtr<T> block(static_cast<T*>(ZBAlloc(static_cast<size_t>(count) * sizeof(T))));
  if (!block) ZB_THROW_ALLOC_FAILED();
  return block;
}

// A new list filled by `fill`, or null (nothing partial) when that raises.
template <class List, class Fill>
List* NewListOrNull(Fill&& fill) {
  // The list is owned outside the guarded call, so a raise halfway through `fill` still frees it.
  // Only success releases it, and the caller then owns it.
  std::unique_ptr<List> list;
  const BOOL done = ZBCallBoundary([&] {
    list.reset(new (std::nothrow) List);
    if (!list) ZB_THROW_ALLOC_FAILED();
    fill(*list);
  });
  return done ? list.release() : nullptr;
}

}  // namespace

// Reads piece by piece and stops at the first piece that holds a zero byte. Bytes behind that zero
// are whatever follows in the file. With `hint`, the first two bytes of the buffer are the import
// hint and the name starts at buffer + 2.
void ZBPEParser::ReadNameOrThrow(char* buffer, DWORD maximum, DWORD rva, bool hint) {
  const DWORD offset = MapRva(rva, nullptr, nullptr);
  if (offset == 0 || offset >= m_fileSize) ZB_THROW_APP(ZBAPP_BAD_DATA, L"输入表格式错误");
  const ULONGLONG left = m_fileSize - offset;
  if (maximum > kNameBufferSize) maximum = kNameBufferSize;
  // Clamping to the file end lets a name in the last bytes be read. With 40 bytes left, one piece
  // of 32 and one of 8 are tried instead of failing on a read past the end.
  if (left < maximum) maximum = static_cast<DWORD>(left);

  const DWORD pieces = maximum / kNamePiece;
  // The extra round takes the remainder: a maximum of 100 gives three pieces of 32 and one of 4. A
  // maximum of 96 leaves 0, which ends the loop and raises.
  for (DWORD i = 0; i <= pieces; ++i) {
    const DWORD size = i < pieces ? kNamePiece : maximum % kNamePiece;
    if (size == 0) break;
    char* piece = buffer + i * kNamePiece;
    ReadWindowed(piece, offset + i * kNamePiece, size);
    // The hint may itself contain zero bytes, so they must not count as the terminator. The
    // minimum covers a first piece of a single byte.
    const DWORD from = hint && i == 0 ? std::min<DWORD>(2, size) : 0;
    if (memchr(piece + from, 0, size - from)) return;
  }
  ZB_THROW_APP(ZBAPP_BAD_DATA, L"字符串没有结束标志");
}

// The buffer needs room for `maximum` bytes or kNameBufferSize, whichever is smaller.
BOOL ZBPEParser::ReadName(char* buffer, DWORD maximum, DWORD rva, BOOL hint) {
  return ZBCallBoundary([&] { ReadNameOrThrow(buffer, maximum, rva, hint != FALSE); });
}

ZBImportList* ZBPEParser::GetImports() {
  return NewListOrNull<ZBImportList>([&](ZBImportList& list) {
    WalkImports(list, RequireDirectory(IMAGE_DIRECTORY_ENTRY_IMPORT));
  });
}

// Descriptors and thunks are read until their terminators. Thunk lists of several descriptors
// may overlap in a crafted file, so the walk reads no more thunks in all than the file can hold.
void ZBPEParser::WalkImports(ZBImportList& list, DWORD offset) {
  const DWORD thunkSize = IsPe32Plus() ? 8 : 4;
  // The budget is shared by all modules and terminators use it up too: a PE32 file of 4096 bytes
  // allows 1024 thunk reads, and the next one raises.
  ULONGLONG thunkBudget = m_fileSize / thunkSize;
  char name[kNameBufferSize];
  for (ULONGLONG at = offset;; at += kDescriptorSize) {
    IMAGE_IMPORT_DESCRIPTOR descriptor;
    ReadWindowed(&descriptor, at, kDescriptorSize);
    // OriginalFirstThunk is preferred because FirstThunk may hold bound addresses instead of name
    // references. When it is zero, FirstThunk is the only list.
    const DWORD thunkRva = descriptor.OriginalFirstThunk ? descriptor.OriginalFirstThunk : descriptor.FirstThunk;
    // A descriptor with both thunk fields zero ends the table. Without one, the walk goes on until
    // a read or a mapping raises.
    if (thunkRva == 0) break;
    const DWORD thunkOffset = MapRva(thunkRva, nullptr, nullptr);
    if (thunkOffset == 0) ZB_THROW_APP(ZBAPP_BAD_DATA, L"输入表格式错误");
    ReadNameOrThrow(name, kNameBufferSize, descriptor.Name, false);
    if (!list.BeginModule(name)) ZB_THROW_ALLOC_FAILED();

    for (ULONGLONG t = thunkOffset;; t += thunkSize) {
      if (thunkBudget-- == 0) ZB_THROW_APP(ZBAPP_BAD_DATA, L"输入表格式错误");
      // Must be cleared for each thunk: PE32 reads only the low 4 bytes, and the zero test looks
      // at all 8.
      ULONGLONG thunk = 0;
      ReadWindowed(&thunk, t, thunkSize);
      if (thunk == 0) break;
      // The top bit of the thunk's own width selects import by ordinal, e.g. 0x80000010 in PE32 is
      // ordinal 16.
      const bool byOrdinal = thunkSize == 8 ? (thunk >> 63) != 0 : (thunk & IMAGE_ORDINAL_FLAG32) != 0;
      bool added;
      if (byOrdinal) {
        added = list.AddAnsi(nullptr, static_cast<WORD>(thunk), 0);
      } else {
        const DWORD entryRva = thunkSize == 8 ? static_cast<DWORD>(thunk) : static_cast<DWORD>(thunk) & 0x7FFFFFFF;
        ReadNameOrThrow(name, kNameBufferSize, entryRva, true);
        WORD hint;
        // Copied bytewise since `name` is a char array with no WORD alignment guarantee.
        memcpy(&hint, name, sizeof(hint));
        added = list.AddAnsi(name + sizeof(hint), 0, hint);
      }
      if (!added) ZB_THROW_ALLOC_FAILED();
    }
  }
  list.BeginModule(nullptr);
}

ZBFunctionList* ZBPEParser::GetExports() {
  return NewListOrNull<ZBFunctionList>([&](ZBFunctionList& list) {
    WalkExports(list, RequireDirectory(IMAGE_DIRECTORY_ENTRY_EXPORT));
  });
}

// Lists the function slots in order; a named slot carries its first name (in name-array
// order), further names of the same slot are not listed.
void ZBPEParser::WalkExports(ZBFunctionList& list, DWORD offset) {
  IMAGE_EXPORT_DIRECTORY directory;
  ReadWindowed(&directory, offset, sizeof(directory));
  char name[kNameBufferSize];
  ReadNameOrThrow(name, kNameBufferSize, directory.Name, false);
  if (!list.SetNameAnsi(name)) ZB_THROW_ALLOC_FAILED();
  const DWORD functionCount = directory.NumberOfFunctions;
  const DWORD nameCount = directory.NumberOfNames;
  // Checked before any array is allocated, because both counts come straight from the file. A
  // table with more names than functions is rejected as a whole, even if the extra names are
  // aliases.
  if (functionCount > kMaxExportFunctions || nameCount > functionCount) {
    ZB_THROW_APP(ZBAPP_BAD_DATA, L"输出表格式错误");
  }
  if (functionCount == 0) return;

  auto readArray = [&](void* target, DWORD rva, DWORD bytes) {
    const DWORD at = MapRva(rva, nullptr, nullptr);
    if (at == 0) ZB_THROW_APP(ZBAPP_BAD_DATA, L"输出表格式错误");
    ReadWindowed(target, at, bytes);
  };
  ZBHeapPtr<DWORD> functions = AllocArray<DWORD>(functionCount);
  readArray(functions.get(), directory.AddressOfFunctions, functionCount * 4);
  ZBHeapPtr<NamePair> pairs;
  if (nameCount) {
    ZBHeapPtr<DWORD> names = AllocArray<DWORD>(nameCount);
    ZBHeapPtr<WORD> ordinals = AllocArray<WORD>(nameCount);
    readArray(names.get(), directory.AddressOfNames, nameCount * 4);
    readArray(ordinals.get(), directory.AddressOfNameOrdinals, nameCount * 2);
    pairs = AllocArray<NamePair>(nameCount);
    for (DWORD i = 0; i < nameCount; ++i) {
      pairs.get()[i] = {names.get()[i], ordinals.get()[i], static_cast<WORD>(i)};
    }
    // Position breaks ties because std::sort is not stable; it puts the first name of a slot in
    // front, the one the walk below takes.
    std::sort(pairs.get(), pairs.get() + nameCount, [](const NamePair& a, const NamePair& b) {
      return a.ordinal != b.ordinal ? a.ordinal < b.ordinal : a.position < b.position;
    });
  }

  // Slots and sorted pairs advance together in one pass. Name ordinals {2, 0, 2} sort to positions
  // 1, 0, 2: slot 0 takes name 1, slot 1 has none, slot 2 takes name 0 and name 2 is dropped.
  // Ordinals at or above functionCount are never reached.
  DWORD cursor = 0;
  for (DWORD slot = 0; slot < functionCount; ++slot) {
    while (cursor < nameCount && pairs.get()[cursor].ordinal < slot) ++cursor;  // aliases
    const bool hasFunction = functions.get()[slot] != 0;
    bool added = true;
    if (cursor < nameCount && pairs.get()[cursor].ordinal == slot) {
      const NamePair& pair = pairs.get()[cursor++];
      // An empty slot uses up its name without reading or listing it, so a bad name there does no
      // harm.
      if (hasFunction) {
        ReadNameOrThrow(name, kNameBufferSize, pair.nameRva, false);
        // The listed ordinal is the slot plus Base, cut to 16 bits: slot 2 with Base 1 becomes 3.
        // The position is passed where imports pass their hint.
        added = list.AddAnsi(name, static_cast<WORD>(pair.ordinal + directory.Base), pair.position);
      }
    } else if (hasFunction) {
      added = list.AddWide(nullptr, static_cast<WORD>(directory.Base + slot), 0);
    }
    if (!added) ZB_THROW_ALLOC_FAILED();
  }
}
