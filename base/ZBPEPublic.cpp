/*
 * Manages the heap strings inside the public result records. Clear only nulls pointers, while the
 * freeing methods release the strings and null them, so Clear on a record that still owns strings
 * would leak them. Signer records go through one table of member pointers, so a new owned string
 * must be added there to be cleared, freed and copied.
 */
#include "ZBPEPublic.h"

#include "ZBString.h"

namespace {

void FreeString(wchar_t*& text) {
  ZBFree(text);
  text = nullptr;
}

// The seven owned strings of a signer record.
wchar_t* ZBSignerInfo::*const kSignerStrings[] = {
    &ZBSignerInfo::programName, &ZBSignerInfo::publisherLink,  &ZBSignerInfo::moreInfoLink,  &ZBSignerInfo::subject,
    &ZBSignerInfo::issuer,      &ZBSignerInfo::counterSubject, &ZBSignerInfo::counterIssuer,
};

}  // namespace

const wchar_t* const ZBVersionStrings::kNames[kCount] = {
    L"Comments",        L"CompanyName",      L"FileDescription", L"FileVersion", L"InternalName",   L"LegalCopyright",
    L"LegalTrademarks", L"OriginalFilename", L"PrivateBuild",    L"ProductName", L"ProductVersion", L"SpecialBuild",
};

void ZBVersionStrings::Clear() {
  for (wchar_t*& s : strings) s = nullptr;
}

void ZBVersionStrings::FreeAll() {
  for (wchar_t*& s : strings) FreeString(s);
}

void ZBSignerInfo::Clear() {
  for (auto field : kSignerStrings) this->*field = nullptr;
}

void ZBSignerInfo::Free() {
  for (auto field : kSignerStrings) FreeString(this->*field);
}

BOOL ZBSignerInfo::Assign(const ZBSignerInfo& source) {
  if (&source == this) return TRUE;
  Free();
  // The struct copy brings over the plain fields but also the source's pointers. They are cleared
  // at once, so that freeing `copy` after a failed duplication cannot release the source's
  // strings.
  ZBSignerInfo copy = source;
  copy.Clear();
  for (auto field : kSignerStrings) {
    if (!(source.*field)) continue;
    copy.*field = ZBStrDup(source.*field);
    if (!(copy.*field)) {
      copy.Free();
      return ZBCallBoundary([] { ZB_THROW_OOM(); });
    }
  }
  *this = copy;
  return TRUE;
}

void ZBTextResult::Clear() { text = nullptr; }

void ZBTextResult::Free() { FreeString(text); }

void ZBPEINFO::Free() {
  // The two texts may be touched only in a record of the full size.
  if (size == kFullSize) {
    exportText.Free();
    importText.Free();
  }
  signer.Free();
  version.FreeAll();
}

// TRUE only if all requested bits are set: flags 4 with bits 6 gives FALSE.
BOOL ZBPEInfoHasResult(const ZBPEINFO* info, DWORD bits) { return (info->resultFlags & bits) == bits; }
