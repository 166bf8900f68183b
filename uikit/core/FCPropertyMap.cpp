/*
 * Maps property names to getter and setter calls on an item. Registration copies each record into
 * bytes beside the invoker that understands it; a call finds the entry, and the invoker rebuilds
 * the record and passes the thunk the address of the right part of the item. The conversions at
 * the end turn VARIANTs into the numbers and texts that the thunks store.
 */
#include "FCPropertyMap.h"

#include <cstring>

namespace {

std::vector<BYTE> CopyRecord(const void* record, size_t size) {
  const BYTE* bytes = static_cast<const BYTE*>(record);
  return record ? std::vector<BYTE>(bytes, bytes + size) : std::vector<BYTE>();
}

// The records are kept as bytes; the invokers read them back into their type.
template <class Record>
Record ReadRecord(const std::vector<BYTE>& bytes) {
  Record record = {};
  // Copying avoids any alignment demand on the byte buffer; a shorter record leaves the remaining
  // fields zero, and extra bytes are ignored.
  std::memcpy(&record, bytes.data(), bytes.size() < sizeof record ? bytes.size() : sizeof record);
  return record;
}

void InvokeSharedGetter(const FCPropertyMap::Entry& entry, const void* item, VARIANT* result) {
  const auto record = ReadRecord<FCPropertyMap::GetterRecord>(entry.getterRecord);
  // The offset counts bytes, hence the char pointer: a part at offset 16 is found at item + 16.
  // The value is fetched before the result is cleared, so a thunk that raises leaves the old
  // result intact. Detach then hands the value over without a second free.
  _variant_t value = record.pfnThunk(static_cast<const char*>(item) + record.nOffset);
  ::VariantClear(result);
  *result = value.Detach();
}

void InvokeSharedSetter(const FCPropertyMap::Entry& entry, void* item, const VARIANT& value) {
  const auto record = ReadRecord<FCPropertyMap::SetterRecord>(entry.setterRecord);
  record.pfnThunk(static_cast<char*>(item) + record.nOffset, value);
}

// VariantChangeType of a copy; raises _com_error when it fails.
_variant_t Converted(const VARIANT& value, VARTYPE type) {
  _variant_t copy(value);
  copy.ChangeType(type);
  return copy;
}

}  // namespace

void FCPropertyMap::Register(const _bstr_t& name, GetInvoker get, SetInvoker set, const void* getterRecord,
                             size_t getterSize, const void* setterRecord, size_t setterSize) {
  // Reuses the entry of an existing name, so pointers obtained from Find stay valid and see the
  // new records.
  Entry& entry = m_entries[name];
  entry.getterRecord = CopyRecord(getterRecord, getterSize);
  entry.setterRecord = CopyRecord(setterRecord, setterSize);
  entry.pfnSet = set;
  entry.pfnGet = get;
}

void FCPropertyMap::RegisterMemberProperty(const _bstr_t& name, SetterThunk setter, ptrdiff_t setterOffset,
                                           GetterThunk getter, ptrdiff_t getterOffset) {
  const GetterRecord getterRecord = {getter, getterOffset};
  const SetterRecord setterRecord = {setter, setterOffset};
  Register(name, InvokeSharedGetter, InvokeSharedSetter, &getterRecord, sizeof getterRecord, &setterRecord,
           sizeof setterRecord);
}

const FCPropertyMap::Entry* FCPropertyMap::Find(const _bstr_t& name) const {
  const auto found = m_entries.find(name);
  return found == m_entries.end() ? nullptr : &found->second;
}

BOOL FCPropertyMap::InvokeGetter(const Entry* entry, const void* item, VARIANT* result) {
  if (!entry || !result) return FALSE;
  entry->pfnGet(*entry, item, result);
  return TRUE;
}

BOOL FCPropertyMap::InvokeSetter(const Entry* entry, void* item, const VARIANT& value) {
  if (!entry) return FALSE;
  entry->pfnSet(*entry, item, value);
  return TRUE;
}

int FCVariantToInt(const VARIANT& value) {
  if (V_VT(&value) == VT_I4) return V_I4(&value);
  // Text "12" becomes 12 here; text that is no number raises _com_error.
  const _variant_t number = Converted(value, VT_I4);
  return V_I4(&number);
}

_bstr_t FCVariantToBstr(const VARIANT& value) {
  if (V_VT(&value) == VT_BSTR) return _bstr_t(V_BSTR(&value));
  const _variant_t text = Converted(value, VT_BSTR);
  // The string is copied, because the converted variant frees its own on return.
  return _bstr_t(V_BSTR(&text));
}

_variant_t FCIntToVariant(int value) {
  _variant_t result;
  V_VT(&result) = VT_I4;
  V_I4(&result) = value;
  return result;
}
