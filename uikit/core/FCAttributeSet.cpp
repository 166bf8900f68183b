/*
 * Implements the name order that keys both kinds of set, and the copying, comparing and merging of
 * VARIANT values. Combine finds entries by that order and uses SameValue only to detect changed
 * ones.
 */
#include "FCAttributeSet.h"

#include <cstring>
#include <cwchar>

bool FCNameLess::operator()(const _bstr_t& a, const _bstr_t& b) const {
  const unsigned lengthA = a.length(), lengthB = b.length();
  const unsigned common = lengthA < lengthB ? lengthA : lengthB;
  // A null _bstr_t yields a null pointer, so nothing is compared when either name is empty; length
  // then decides.
  if (common) {
    const int order = std::wmemcmp(static_cast<const wchar_t*>(a), static_cast<const wchar_t*>(b), common);
    if (order) return order < 0;
  }
  return lengthA < lengthB;
}

BOOL FCAttributeSet::Lookup(const _bstr_t& name, VARIANT* out) const {
  const auto found = m_entries.find(name);
  if (found == m_entries.end()) return FALSE;
  // The copy comes first: if it throws, the caller's value is still intact. Detach then hands over
  // ownership.
  _variant_t copy(found->second);
  ::VariantClear(out);
  *out = copy.Detach();
  return TRUE;
}

bool FCAttributeSet::SameValue(const VARIANT& a, const VARIANT& b) {
  // Types are not converted: a VT_I2 of 1 differs from a VT_I4 of 1.
  if (V_VT(&a) != V_VT(&b)) return false;
  switch (V_VT(&a)) {
    case VT_EMPTY:
    case VT_NULL:
      return true;
    case VT_BSTR: {
      const UINT bytes = ::SysStringByteLen(V_BSTR(&a));
      // Testing for zero bytes makes null and empty strings equal and keeps null from memcmp.
      return bytes == ::SysStringByteLen(V_BSTR(&b)) && (bytes == 0 || std::memcmp(V_BSTR(&a), V_BSTR(&b), bytes) == 0);
    }
    default:
      return ::VarCmp(const_cast<VARIANT*>(&a), const_cast<VARIANT*>(&b), LOCALE_USER_DEFAULT, 0) ==
             static_cast<HRESULT>(VARCMP_EQ);
  }
}

void FCAttributeSet::Combine(const FCAttributeSet& first, const FCAttributeSet& second, int mode) {
  if (mode < kKeepWhereBoth || mode > kChangedInFirst) return;
  // The target may be either operand: then both are read from copies.
  const bool aliased = &first == this || &second == this;
  // Without copies, assigning A to the target would overwrite B when B is the target.
  Entries firstCopy, secondCopy;
  if (aliased) {
    firstCopy = first.m_entries;
    secondCopy = second.m_entries;
  }
  const Entries& a = aliased ? firstCopy : first.m_entries;
  const Entries& b = aliased ? secondCopy : second.m_entries;
  switch (mode) {
    case kKeepWhereBoth:
      for (const auto& entry : a)
        if (b.count(entry.first)) m_entries[entry.first] = entry.second;
      break;
    case kFirstWithoutSecond:
      m_entries = a;
      for (const auto& entry : b) m_entries.erase(entry.first);
      break;
    case kUnionFirstWins:
      m_entries = a;
      // insert leaves an existing name alone, which is what lets A win.
      for (const auto& entry : b) m_entries.insert(entry);
      break;
    case kEitherNotBoth:
      // With A = {x:1, y:2} and B = {y:3, z:4}, y is erased and x added, leaving {x:1, z:4}.
      m_entries = b;
      for (const auto& entry : a) {
        if (b.count(entry.first))
          m_entries.erase(entry.first);
        else
          m_entries[entry.first] = entry.second;
      }
      break;
    case kChangedInFirst:
      for (const auto& entry : a) {
        const auto other = b.find(entry.first);
        if (other == b.end() || !SameValue(entry.second, other->second)) m_entries[entry.first] = entry.second;
      }
      break;
  }
}
