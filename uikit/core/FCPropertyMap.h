#pragma once
// The property table of a panel item class: a property name turns into calls of the getter
// and setter of the member that holds it, with VARIANT values, so that a window changes skin
// attributes of any item by name at run time.
//
// An entry holds two records, copied at registration, and two invokers that call them. The
// shared invokers take records {thunk, controller offset}: the thunk works on the controller
// part of the item, found at the item's address plus the offset (the position of the
// controller inside the item class). The thunk templates below make thunks of a controller's
// fields and accessors; number members read as VT_I4 and take anything that converts to a
// number, text members read as VT_BSTR and take anything that converts to text. A value that
// does not convert raises _com_error and leaves the member as it was.
//
// Each controller registers its own properties (RegisterProperties(map, offset)); an item
// class calls them once, at its first construction, with the offsets of its controllers:
//   map->RegisterMemberProperty(L"cursor", FCSetFieldThunk<&FCController_Cursor::m_nCursor>, offset,
//                               FCGetFieldThunk<&FCController_Cursor::m_nCursor>, offset);
// A later registration of a name replaces the earlier one, so that a class can give a
// controller's property a setter of its own.
#include <comutil.h>
#include <windows.h>

#include <cstddef>
#include <map>
#include <type_traits>
#include <vector>

#include "FCAttributeSet.h"

class FCPropertyMap {
 public:
  struct Entry;
  // A thunk's `part` is the controller part of the item (item address + offset).
  typedef _variant_t (*GetterThunk)(const void* part);
  typedef void (*SetterThunk)(void* part, const VARIANT& value);
  typedef void (*GetInvoker)(const Entry& entry, const void* item, VARIANT* result);
  typedef void (*SetInvoker)(const Entry& entry, void* item, const VARIANT& value);

  // The records of the shared invokers.
  struct GetterRecord {
    GetterThunk pfnThunk;
    ptrdiff_t nOffset;
  };
  struct SetterRecord {
    SetterThunk pfnThunk;
    ptrdiff_t nOffset;
  };

  struct Entry {
    std::vector<BYTE> getterRecord;
    std::vector<BYTE> setterRecord;
    SetInvoker pfnSet;
    GetInvoker pfnGet;
  };

  FCPropertyMap() = default;
  FCPropertyMap(const FCPropertyMap&) = delete;
  FCPropertyMap& operator=(const FCPropertyMap&) = delete;

  // Enters the name with copies of both records (replacing an entry of the same name).
  void Register(const _bstr_t& name, GetInvoker get, SetInvoker set, const void* getterRecord, size_t getterSize,
                const void* setterRecord, size_t setterSize);
  // Register with the shared invokers and the records {thunk, offset}.
  void RegisterMemberProperty(const _bstr_t& name, SetterThunk setter, ptrdiff_t setterOffset, GetterThunk getter,
                              ptrdiff_t getterOffset);

  // The entry of the name (exact comparison), or null.
  const Entry* Find(const _bstr_t& name) const;
  // Call the entry's invoker; 0 for a null entry, else 1. The getter's result holds a valid
  // VARIANT, which is cleared before it is written; the caller owns the value.
  static BOOL InvokeGetter(const Entry* entry, const void* item, VARIANT* result);
  static BOOL InvokeSetter(const Entry* entry, void* item, const VARIANT& value);
  // 0, and nothing changed, for a name the class does not have.
  BOOL GetProperty(const _bstr_t& name, const void* item, VARIANT* result) const {
    return InvokeGetter(Find(name), item, result);
  }
  BOOL SetProperty(const _bstr_t& name, void* item, const VARIANT& value) const {
    return InvokeSetter(Find(name), item, value);
  }

  BOOL IsEmpty() const { return m_entries.empty(); }
  size_t GetCount() const { return m_entries.size(); }

 private:
  std::map<_bstr_t, Entry, FCNameLess> m_entries;
};

// Where `part` lies inside the object that starts at `item`: the offset that the thunks of
// the part's properties are registered with. Items pass their base address and the
// controller's (static_cast of the same object).
inline ptrdiff_t FCPartOffset(const void* item, const void* part) {
  return static_cast<const char*>(part) - static_cast<const char*>(item);
}

// Conversions of the thunks. VT_I4 and VT_BSTR are taken as they are; other types convert
// with VariantChangeType, a failure raising _com_error.
int FCVariantToInt(const VARIANT& value);
_bstr_t FCVariantToBstr(const VARIANT& value);
_variant_t FCIntToVariant(int value);  // VT_I4

namespace fcproperty {

template <class T>
struct MemberOf;
template <class C, class M>
struct MemberOf<M C::*> {
  typedef C Class;
  typedef M Type;
};
template <class C, class R>
struct MemberOf<R (C::*)() const> {
  typedef C Class;
  typedef R Type;
};
template <class C, class R, class A>
struct MemberOf<R (C::*)(A)> {
  typedef C Class;
  typedef typename std::decay<A>::type Type;
};

// The members behind properties are 32-bit numbers (int, COLORREF), texts, or VARIANTs that
// their accessors interpret.
template <class T>
typename std::enable_if<std::is_integral<T>::value, _variant_t>::type ToVariant(T value) {
  return FCIntToVariant(static_cast<int>(value));
}
inline _variant_t ToVariant(const _bstr_t& value) { return _variant_t(value); }
inline _variant_t ToVariant(const _variant_t& value) { return value; }

template <class T>
typename std::enable_if<std::is_integral<T>::value, T>::type FromVariant(const VARIANT& value) {
  return static_cast<T>(FCVariantToInt(value));
}
template <class T>
typename std::enable_if<std::is_same<T, _bstr_t>::value, T>::type FromVariant(const VARIANT& value) {
  return FCVariantToBstr(value);
}
template <class T>
typename std::enable_if<std::is_same<T, _variant_t>::value, T>::type FromVariant(const VARIANT& value) {
  return _variant_t(value);
}

}  // namespace fcproperty

// A field of a controller: FCGetFieldThunk<&FCController_Show::m_nShow>.
template <auto Field>
_variant_t FCGetFieldThunk(const void* part) {
  typedef fcproperty::MemberOf<decltype(Field)> Member;
  return fcproperty::ToVariant(static_cast<const typename Member::Class*>(part)->*Field);
}
template <auto Field>
void FCSetFieldThunk(void* part, const VARIANT& value) {
  typedef fcproperty::MemberOf<decltype(Field)> Member;
  const typename Member::Type converted = fcproperty::FromVariant<typename Member::Type>(value);
  static_cast<typename Member::Class*>(part)->*Field = converted;
}

// Accessors: a const getter without arguments, a setter of one argument (its result unused).
template <auto Getter>
_variant_t FCGetMethodThunk(const void* part) {
  typedef fcproperty::MemberOf<decltype(Getter)> Member;
  return fcproperty::ToVariant((static_cast<const typename Member::Class*>(part)->*Getter)());
}
template <auto Setter>
void FCSetMethodThunk(void* part, const VARIANT& value) {
  typedef fcproperty::MemberOf<decltype(Setter)> Member;
  const typename Member::Type converted = fcproperty::FromVariant<typename Member::Type>(value);
  (static_cast<typename Member::Class*>(part)->*Setter)(converted);
}

// A field read and stored as it is.
template <auto Field>
void FCRegisterFieldProperty(FCPropertyMap* map, const _bstr_t& name, ptrdiff_t offset) {
  map->RegisterMemberProperty(name, FCSetFieldThunk<Field>, offset, FCGetFieldThunk<Field>, offset);
}
// A property through a getter and a setter of one controller.
template <auto Getter, auto Setter>
void FCRegisterMethodProperty(FCPropertyMap* map, const _bstr_t& name, ptrdiff_t offset) {
  map->RegisterMemberProperty(name, FCSetMethodThunk<Setter>, offset, FCGetMethodThunk<Getter>, offset);
}
