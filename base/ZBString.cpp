/*
 * Allocates, copies, trims and measures UTF-16 text on the process heap, with ZBString as the
 * owner of one such block. The free functions report failure by null or false, whereas the
 * assignments of ZBString raise. Ownership moves by Detach and Attach without copying, and both
 * Free and Detach leave null behind, so a later Free does no harm.
 */
#include "ZBString.h"

#include <cstring>
#include <cwchar>

#include "ZBErrObj.h"

namespace {

bool IsBlankChar(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

void* ZBAlloc(size_t size) {
  // A size of 0 still asks for one byte, so a null answer means failure.
  void* block = HeapAlloc(GetProcessHeap(), 0, size ? size : 1);
  if (!block) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return block;
}

void ZBFree(void* block) {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}

wchar_t* ZBStrDup(const wchar_t* text) {
  if (!text) return nullptr;
  const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
  auto* copy = static_cast<wchar_t*>(ZBAlloc(bytes));
  if (copy) memcpy(copy, text, bytes);
  return copy;
}

bool ZBIsBlank(const wchar_t* text) {
  for (; *text; ++text) {
    if (!IsBlankChar(*text)) return false;
  }
  return true;
}

bool ZBTrimCopy(wchar_t* destination, size_t capacity, const wchar_t* source) {
  if (capacity == 0) return false;
  destination[0] = 0;
  while (IsBlankChar(*source)) ++source;
  size_t length = wcsnlen(source, ZB_MAX_STRING_CHARS);
  if (length == ZB_MAX_STRING_CHARS) return false;
  while (length > 0 && IsBlankChar(source[length - 1])) --length;
  // The NUL needs a place too: capacity 4 takes three characters, not four.
  if (length >= capacity) return false;
  wmemcpy(destination, source, length);
  destination[length] = 0;
  return true;
}

int ZBDecimalDigits(DWORD value) {
  int digits = 1;
  // The count starts at 1 because 0 prints as one digit; 65535 is divided four times and gives 5.
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

BYTE* ZBWriteCountedString(BYTE* destination, const wchar_t* source, WORD count) {
  memcpy(destination, &count, sizeof(count));
  memcpy(destination + sizeof(count), source, count * sizeof(wchar_t));
  return destination + sizeof(count) + count * sizeof(wchar_t);
}

ZBString::ZBString(const ZBString& other) { Assign(other.m_text); }

ZBString& ZBString::operator=(const ZBString& other) {
  // Assign frees the old text before copying, so a self-assignment would read freed memory.
  if (this != &other) Assign(other.m_text);
  return *this;
}

ZBString& ZBString::operator=(ZBString&& other) noexcept {
  if (this != &other) Attach(other.Detach());
  return *this;
}

void ZBString::AssignAnsi(const char* text) {
  Free();
  if (!text || !*text) return;
  // Length -1 makes the count include the NUL, so the second call terminates the copy.
  const int chars = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (chars <= 0) return;
  auto* copy = static_cast<wchar_t*>(ZBAlloc(chars * sizeof(wchar_t)));
  if (!copy) ZB_THROW_OOM();
  MultiByteToWideChar(CP_ACP, 0, text, -1, copy, chars);
  m_text = copy;
}

void ZBString::Assign(const wchar_t* text) {
  Free();
  if (!text) return;
  wchar_t* copy = ZBStrDup(text);
  if (!copy) ZB_THROW_OOM();
  m_text = copy;
}

int ZBString::Compare(const ZBString& other) const {
  return wcscmp(m_text ? m_text : L"", other.m_text ? other.m_text : L"");
}

size_t ZBString::Length() const {
  if (!m_text) return 0;
  const size_t length = wcsnlen(m_text, ZB_MAX_STRING_CHARS);
  return length == ZB_MAX_STRING_CHARS ? 0 : length;
}

void ZBString::Free() {
  ZBFree(m_text);
  m_text = nullptr;
}

void ZBString::Attach(wchar_t* block) {
  // Attaching the block already held must not free it.
  if (block == m_text) return;
  Free();
  m_text = block;
}

wchar_t* ZBString::Detach() {
  wchar_t* text = m_text;
  m_text = nullptr;
  return text;
}
