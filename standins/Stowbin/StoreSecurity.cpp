#include "StoreSecurity.h"

#include <aclapi.h>
#include <sddl.h>

namespace {

// SY = LocalSystem, BA = Administrators, BU = Users. 0x1200A9 lists and traverses a folder and
// reads its attributes, without inheritance, so nothing inside passes it on. The folder belongs
// to the administrators: a user who made it first (the main program prepares it too) would
// otherwise keep the owner's right to change its DACL.
constexpr wchar_t kFolderSddl[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;;0x1200A9;;;BU)";
constexpr wchar_t kIndexSddl[] = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;BU)";
constexpr wchar_t kMutexSddl[] = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)";

SecurityDescriptor FromSddl(const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                            nullptr))
    return nullptr;
  return SecurityDescriptor(descriptor);
}

}  // namespace

SecurityDescriptor StoreFolderSecurity() { return FromSddl(kFolderSddl); }
SecurityDescriptor IndexFileSecurity() { return FromSddl(kIndexSddl); }
SecurityDescriptor StoreMutexSecurity() { return FromSddl(kMutexSddl); }

DWORD ApplyStoreFolderSecurity(const std::wstring& folder) {
  SecurityDescriptor descriptor = StoreFolderSecurity();
  if (!descriptor) return GetLastError();
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  PSID owner = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted) ||
      !GetSecurityDescriptorOwner(descriptor.get(), &owner, &defaulted))
    return GetLastError();
  return SetNamedSecurityInfoW(const_cast<LPWSTR>(folder.c_str()), SE_FILE_OBJECT,
                               OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                   PROTECTED_DACL_SECURITY_INFORMATION,
                               owner, nullptr, dacl, nullptr);
}
