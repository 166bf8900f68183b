#pragma once
// Named values of skin attributes. FCAttributeSet holds VARIANTs and merges sets with Combine
// (the skinned lists compute a row's attributes from template defaults, row data and row
// state that way); FCStringSet holds texts (switch variables by name). Both are ordered by
// name, code unit by code unit and case-sensitive, a name that is a prefix of a longer one
// first: "B" < "a" < "ab".
//
//   FCAttributeSet row;
//   row.Value(L"text") = _variant_t(L"扫描");
//   FCAttributeSet merged;
//   merged.Combine(defaults, row, FCAttributeSet::kUnionFirstWins);
//   FCAttributeSet::Cursor* cursor = merged.CreateEnum();
//   _bstr_t name; _variant_t value;
//   while (merged.Next(cursor, &name, &value)) ...
//   merged.FreeEnum(cursor);
#include <comutil.h>
#include <windows.h>

#include <map>

// The order of attribute names. A null string and an empty one are the same name.
struct FCNameLess {
  bool operator()(const _bstr_t& a, const _bstr_t& b) const;
};
inline bool FCSameName(const _bstr_t& a, const _bstr_t& b) { return !FCNameLess()(a, b) && !FCNameLess()(b, a); }

// What both sets share: the ordered entries and their walk. A cursor remembers the name it
// stands on, so a set may change while it is walked: Next goes on with the first name not
// before that one.
template <class Value>
class FCNamedSet {
 public:
  typedef std::map<_bstr_t, Value, FCNameLess> Entries;
  struct Cursor {
    _bstr_t name;
    bool started;
  };

  BOOL Contains(const _bstr_t& name) const { return m_entries.count(name) != 0; }
  // Nothing happens for a missing name.
  void Remove(const _bstr_t& name) { m_entries.erase(name); }
  const Entries& GetEntries() const { return m_entries; }

  // A cursor on the first entry, for Next; the caller frees it with FreeEnum.
  Cursor* CreateEnum() const { return new Cursor{_bstr_t(L""), false}; }
  static void FreeEnum(Cursor* cursor) { delete cursor; }
  // Copies the entry the cursor stands on and moves on; 0 at the end.
  BOOL Next(Cursor* cursor, _bstr_t* name, Value* value) const {
    auto entry = cursor->started ? m_entries.upper_bound(cursor->name) : m_entries.begin();
    if (entry == m_entries.end()) return FALSE;
    cursor->name = entry->first;
    cursor->started = true;
    if (name) *name = entry->first;
    if (value) *value = entry->second;
    return TRUE;
  }

 protected:
  Entries m_entries;
};

class FCAttributeSet : public FCNamedSet<_variant_t> {
 public:
  // The modes of Combine (target T, first set A, second set B).
  enum CombineMode {
    kKeepWhereBoth = 0,     // T keeps its entries and takes A's value of every name B also has
    kFirstWithoutSecond = 1,  // T = A without the names B has
    kUnionFirstWins = 2,    // T = A, and B's entries of the names A lacks
    kEitherNotBoth = 3,     // T = the names in exactly one of A and B, with their values
    kChangedInFirst = 4,    // T keeps its entries and takes every entry of A that B lacks or holds otherwise
  };

  // The value of the name, inserted as VT_EMPTY when missing; the caller writes into it.
  // Narrow names are ANSI text.
  _variant_t& Value(const _bstr_t& name) { return m_entries[name]; }
  _variant_t& Value(const wchar_t* name) { return Value(_bstr_t(name)); }
  _variant_t& Value(const char* name) { return Value(_bstr_t(name)); }
  // Copies the value into `out`, which holds a valid VARIANT (cleared first); 0 when the
  // name is missing.
  BOOL Lookup(const _bstr_t& name, VARIANT* out) const;

  // Fills this set from A and B by `mode` (see CombineMode; other modes change nothing).
  // Either operand may be this set: both are copied before the target changes. Raises
  // _com_error when a value cannot be copied.
  void Combine(const FCAttributeSet& first, const FCAttributeSet& second, int mode);

  // Same type and same content: strings byte for byte, VT_EMPTY and VT_NULL always, other
  // types by VarCmp.
  static bool SameValue(const VARIANT& a, const VARIANT& b);
};

class FCStringSet : public FCNamedSet<_bstr_t> {
 public:
  // Inserts the name or replaces its value.
  void Set(const _bstr_t& name, const _bstr_t& value) { m_entries[name] = value; }
};
