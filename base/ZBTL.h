// List containers of the ZB library: an intrusive circular list closed by a sentinel, an owning
// list built on it, and the function and import lists that the PE parser fills.
#pragma once

#include <windows.h>

#include <cstddef>

#include "ZBString.h"

// Link of an intrusive circular doubly linked list. A sentinel link points at itself when the
// list is empty.
struct ZBTLLink {
  ZBTLLink* next = this;
  ZBTLLink* prev = this;

  ZBTLLink() = default;
  ZBTLLink(const ZBTLLink&) = delete;
  ZBTLLink& operator=(const ZBTLLink&) = delete;

  bool IsAlone() const { return next == this; }
  void InsertAfter(ZBTLLink* position) {
    next = position->next;
    prev = position;
    position->next->prev = this;
    position->next = this;
  }
  void Unlink() {
    prev->next = next;
    next->prev = prev;
    next = prev = this;
  }
};

// Non-owning view of a ring of T (T derives from ZBTLLink) closed by `sentinel`.
template <class T>
class ZBTLRing {
 public:
  explicit ZBTLRing(ZBTLLink* sentinel) : m_sentinel(sentinel) {}
  void PushFront(T* item) { item->InsertAfter(m_sentinel); }
  void PushBack(T* item) { item->InsertAfter(m_sentinel->prev); }
  T* First() const { return At(m_sentinel->next); }
  T* Next(const T* item) const { return At(item->next); }

 private:
  T* At(ZBTLLink* link) const { return link == m_sentinel ? nullptr : static_cast<T*>(link); }
  ZBTLLink* m_sentinel;
};

// Owning list of heap items of T (T derives from ZBTLLink), in insertion order.
template <class T>
class ZBTLList {
 public:
  ZBTLList() = default;
  ZBTLList(const ZBTLList&) = delete;
  ZBTLList& operator=(const ZBTLList&) = delete;
  ~ZBTLList() { Clear(); }

  // Takes ownership of `item`.
  void Append(T* item) {
    ZBTLRing<T>(&m_head).PushBack(item);
    ++m_count;
  }
  T* First() const { return ZBTLRing<T>(const_cast<ZBTLLink*>(&m_head)).First(); }
  T* Next(const T* item) const { return ZBTLRing<T>(const_cast<ZBTLLink*>(&m_head)).Next(item); }
  DWORD Count() const { return m_count; }
  void Clear() {
    while (!m_head.IsAlone()) {
      T* item = static_cast<T*>(m_head.next);
      item->Unlink();
      delete item;
    }
    m_count = 0;
  }

 private:
  ZBTLLink m_head;
  DWORD m_count = 0;
};

// One imported or exported function: its ordinal, hint and name (empty when it has none).
struct ZBFunctionItem : ZBTLLink {
  WORD ordinal = 0;
  WORD hint = 0;
  ZBString name;
  // Characters of the item's text: its name, or the decimal digits of its ordinal.
  size_t TextLength() const;
};

// A named list of functions: one module's imports, or the export table. Rendered as
// name + open + item texts joined by separator + close.
class ZBFunctionList : public ZBTLLink {
 public:
  // The list name from an ANSI string; false for null or when the copy cannot be allocated.
  bool SetNameAnsi(const char* name);
  // Append an item; a null name gives a nameless item; false when allocation fails.
  bool AddAnsi(const char* name, WORD ordinal, WORD hint);
  bool AddWide(const wchar_t* name, WORD ordinal, WORD hint);

  const ZBString& Name() const { return m_name; }
  DWORD Count() const { return m_items.Count(); }
  const ZBFunctionItem* First() const { return m_items.First(); }
  const ZBFunctionItem* Next(const ZBFunctionItem* item) const { return m_items.Next(item); }

  // Characters of the rendered text, without the NUL.
  size_t RenderedLength(const wchar_t* open, const wchar_t* close, const wchar_t* separator) const;
  // Writes the text and a NUL into `buffer` and sets *capacity to the characters written + 1.
  // When `buffer` is null or *capacity too small: writes nothing, sets *capacity to the size
  // needed (NUL included) and answers false.
  bool Render(wchar_t* buffer, size_t* capacity, const wchar_t* open, const wchar_t* close,
              const wchar_t* separator) const;
  // Appends the text at `out` without NUL; answers the end. The caller sized the buffer.
  wchar_t* RenderTo(wchar_t* out, const wchar_t* open, const wchar_t* close, const wchar_t* separator) const;

 private:
  template <class Char>
  bool Add(const Char* name, WORD ordinal, WORD hint);

  ZBString m_name;
  ZBTLList<ZBFunctionItem> m_items;
  size_t m_textLength = 0;  // running total of the items' text lengths
};

// The imports of a file: one ZBFunctionList per module, in table order. Rendered as every
// module's text followed by the line end; no modules render as the empty text.
class ZBImportList {
 public:
  // Closes the current module and, for a non-null name, begins a new one; false when the new
  // module cannot be allocated.
  bool BeginModule(const char* name);
  // Adds to the module begun last; false when there is none or allocation fails.
  bool AddAnsi(const char* name, WORD ordinal, WORD hint);

  DWORD Count() const { return m_modules.Count(); }
  const ZBFunctionList* First() const { return m_modules.First(); }
  const ZBFunctionList* Next(const ZBFunctionList* module) const { return m_modules.Next(module); }

  size_t RenderedLength(const wchar_t* open, const wchar_t* close, const wchar_t* separator,
                        const wchar_t* lineEnd) const;
  // Same contract as ZBFunctionList::Render.
  bool Render(wchar_t* buffer, size_t* capacity, const wchar_t* open, const wchar_t* close,
              const wchar_t* separator, const wchar_t* lineEnd) const;
  void Clear();

 private:
  ZBTLList<ZBFunctionList> m_modules;
  ZBFunctionList* m_current = nullptr;  // the module begun last, null once closed
};
