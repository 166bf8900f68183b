/*
 * Builds lists of functions grouped by module and renders them as text in two passes, first
 * measuring and then writing. Items enter through Add, which keeps a running text length, so
 * measuring a function list needs no walk over its items. Render compares the measured length with
 * the caller's capacity before RenderTo writes without checks of its own. The two passes must
 * therefore agree on the characters of an item, whether it shows a name or an ordinal.
 */
#include "ZBTL.h"

#include <cwchar>
#include <new>

#include "ZBErrObj.h"

namespace {

wchar_t* Put(wchar_t* out, const wchar_t* text, size_t length) {
  wmemcpy(out, text, length);
  return out + length;
}

wchar_t* Put(wchar_t* out, const wchar_t* text) { return Put(out, text, wcslen(text)); }

// Shared tail of both Render contracts.
bool CheckCapacity(wchar_t* buffer, size_t* capacity, size_t length) {
  // The extra character is the NUL. The caller can pass a null buffer, read the size from
  // *capacity, allocate and call again.
  const size_t needed = length + 1;
  if (!buffer || *capacity < needed) {
    *capacity = needed;
    return false;
  }
  *capacity = needed;
  return true;
}

}  // namespace

size_t ZBFunctionItem::TextLength() const {
  const size_t length = name.Length();
  // A name of length 0 falls back to the ordinal, the same test that RenderTo makes.
  return length ? length : static_cast<size_t>(ZBDecimalDigits(ordinal));
}

bool ZBFunctionList::SetNameAnsi(const char* name) {
  if (!name) return false;
  return ZBCallBoundary([&] { m_name.AssignAnsi(name); });
}

template <class Char>
bool ZBFunctionList::Add(const Char* name, WORD ordinal, WORD hint) {
  auto* item = new (std::nothrow) ZBFunctionItem;
  if (!item) return false;
  item->ordinal = ordinal;
  item->hint = hint;
  const bool named = ZBCallBoundary([&] {
    if constexpr (sizeof(Char) == 1) {
      item->name.AssignAnsi(name);
    } else {
      item->name.Assign(name);
    }
  });
  if (!named) {
    // The item has not been appended yet, so no list would free it.
    delete item;
    return false;
  }
  m_items.Append(item);
  // Taken after the name is set, since the length depends on it.
  m_textLength += item->TextLength();
  return true;
}

bool ZBFunctionList::AddAnsi(const char* name, WORD ordinal, WORD hint) { return Add(name, ordinal, hint); }

bool ZBFunctionList::AddWide(const wchar_t* name, WORD ordinal, WORD hint) { return Add(name, ordinal, hint); }

// For name K, items Ab and ordinal 12, open (, close ) and separator a comma, the sum is 1 + 1 + 4
// + 1 + 1 = 8, the length of K(Ab,12).
size_t ZBFunctionList::RenderedLength(const wchar_t* open, const wchar_t* close, const wchar_t* separator) const {
  const DWORD count = Count();
  const size_t separators = count ? count - 1 : 0;
  return m_name.Length() + wcslen(open) + m_textLength + separators * wcslen(separator) + wcslen(close);
}

wchar_t* ZBFunctionList::RenderTo(wchar_t* out, const wchar_t* open, const wchar_t* close,
                                  const wchar_t* separator) const {
  out = Put(out, m_name.c_str() ? m_name.c_str() : L"", m_name.Length());
  out = Put(out, open);
  for (const ZBFunctionItem* item = First(); item; item = Next(item)) {
    if (item != First()) out = Put(out, separator);
    if (item->name.Length()) {
      out = Put(out, item->name.c_str(), item->name.Length());
    } else {
      // A WORD has at most five digits, so 6 leaves room for the NUL. That NUL is overwritten by
      // what follows, as out advances by the digits alone.
      out += swprintf(out, 6, L"%u", static_cast<unsigned>(item->ordinal));
    }
  }
  return Put(out, close);
}

bool ZBFunctionList::Render(wchar_t* buffer, size_t* capacity, const wchar_t* open, const wchar_t* close,
                            const wchar_t* separator) const {
  if (!CheckCapacity(buffer, capacity, RenderedLength(open, close, separator))) return false;
  *RenderTo(buffer, open, close, separator) = 0;
  return true;
}

bool ZBImportList::BeginModule(const char* name) {
  // Reset first, so that after a null name or a failed allocation AddAnsi answers false instead of
  // adding to the previous module.
  m_current = nullptr;
  if (!name) return true;
  auto* module = new (std::nothrow) ZBFunctionList;
  if (!module) return false;
  if (!module->SetNameAnsi(name)) {
    delete module;
    return false;
  }
  m_modules.Append(module);
  m_current = module;
  return true;
}

bool ZBImportList::AddAnsi(const char* name, WORD ordinal, WORD hint) {
  return m_current && m_current->AddAnsi(name, ordinal, hint);
}

size_t ZBImportList::RenderedLength(const wchar_t* open, const wchar_t* close, const wchar_t* separator,
                                    const wchar_t* lineEnd) const {
  size_t length = 0;
  for (const ZBFunctionList* module = First(); module; module = Next(module)) {
    length += module->RenderedLength(open, close, separator) + wcslen(lineEnd);
  }
  return length;
}

bool ZBImportList::Render(wchar_t* buffer, size_t* capacity, const wchar_t* open, const wchar_t* close,
                          const wchar_t* separator, const wchar_t* lineEnd) const {
  if (!CheckCapacity(buffer, capacity, RenderedLength(open, close, separator, lineEnd))) return false;
  wchar_t* out = buffer;
  for (const ZBFunctionList* module = First(); module; module = Next(module)) {
    // RenderTo returns the end of the module's text, where the line end goes and the next module
    // starts.
    out = Put(module->RenderTo(out, open, close, separator), lineEnd);
  }
  *out = 0;
  return true;
}

void ZBImportList::Clear() {
  m_modules.Clear();
  // The module it pointed to has just been deleted.
  m_current = nullptr;
}
