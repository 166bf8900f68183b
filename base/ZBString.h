// Heap and string functions of the ZB library and the owned string holder ZBString.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>

// Strings of this many characters or more count as unterminated garbage.
constexpr size_t ZB_MAX_STRING_CHARS = 1048576;

// Process-heap block; null with the last error ERROR_NOT_ENOUGH_MEMORY on failure. Blocks may be
// freed by any module of the process.
void* ZBAlloc(size_t size);
void ZBFree(void* block);
// Copy of a UTF-16 string in a ZBAlloc block; null for null (or when out of memory).
wchar_t* ZBStrDup(const wchar_t* text);

struct ZBHeapDeleter {
  void operator()(void* block) const { ZBFree(block); }
};
// Owner of a ZBAlloc block.
template <class T>
using ZBHeapPtr = std::unique_ptr<T, ZBHeapDeleter>;

// True when `text` holds nothing but blanks and tabs (the empty string included).
bool ZBIsBlank(const wchar_t* text);
// Copies `source` without leading and trailing blanks and tabs into `destination` of
// `capacity` characters (NUL included). The destination becomes empty and the answer is false
// when the trimmed text does not fit or what follows the leading blanks is
// ZB_MAX_STRING_CHARS characters or longer.
bool ZBTrimCopy(wchar_t* destination, size_t capacity, const wchar_t* source);
// Decimal digits of a 32-bit value, 1 to 10.
int ZBDecimalDigits(DWORD value);
// Writes `count` as an unsigned 16-bit value, then `count` UTF-16 units of `source` (no
// terminator); answers the byte after what was written.
BYTE* ZBWriteCountedString(BYTE* destination, const wchar_t* source, WORD count);

// Owns one NUL-terminated UTF-16 string on the heap; null stands for the empty string.
// Assignments free the old string first and raise ZBThrowOutOfMemory when the copy cannot be
// allocated.
class ZBString {
 public:
  ZBString() = default;
  ZBString(const ZBString& other);
  ZBString(ZBString&& other) noexcept : m_text(other.Detach()) {}
  ~ZBString() { Free(); }

  ZBString& operator=(const ZBString& other);
  ZBString& operator=(ZBString&& other) noexcept;
  void AssignAnsi(const char* text);   // ANSI code page; null gives the empty string
  void Assign(const wchar_t* text);    // copy; null gives the empty string

  const wchar_t* c_str() const { return m_text; }
  // Ordinal comparison as wcscmp (null compares as the empty string).
  int Compare(const ZBString& other) const;
  // Characters; 0 for null and for a string of ZB_MAX_STRING_CHARS characters or more.
  size_t Length() const;

  void Free();
  void Attach(wchar_t* block);  // takes ownership of a ZBAlloc block
  wchar_t* Detach();            // forgets the string without freeing it

 private:
  wchar_t* m_text = nullptr;
};
