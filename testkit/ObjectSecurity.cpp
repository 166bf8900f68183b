/*
 * Reads an object's security descriptor back from the system and turns it into text or a yes or no
 * that tests can compare. Both functions free the descriptor themselves.
 */
#include "ObjectSecurity.h"

#include <aclapi.h>
#include <sddl.h>

#include <cwchar>

namespace zyntest {

std::vector<std::wstring> SecurityOf(HANDLE object) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::vector<std::wstring> lines;
  if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                      nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    return lines;
  const auto sidText = [](PSID sid) {
    LPWSTR text = nullptr;
    // If the conversion fails, text stays null: the line then shows a question mark, and LocalFree
    // accepts the null.
    ConvertSidToStringSidW(sid, &text);
    const std::wstring result = text != nullptr ? text : L"?";
    LocalFree(text);
    return result;
  };
  lines.push_back(L"owner " + sidText(owner));
  // An object without a DACL gives the owner line alone, as does one whose DACL is empty.
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;  // the deny entry has the same layout
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace))) break;
    wchar_t mask[16];
    swprintf(mask, 16, L"0x%08lx", ace->Mask);
    // The SID starts in place at SidStart. An entry granting 0x1f01ff to S-1-5-18 reads "allow
    // 0x001f01ff S-1-5-18".
    lines.push_back(std::wstring(ace->Header.AceType == ACCESS_DENIED_ACE_TYPE ? L"deny " : L"allow ") + mask +
                    L" " + sidText(&ace->SidStart));
  }
  // The owner and the DACL point into this block, so it is freed only after the last line is
  // built.
  LocalFree(descriptor);
  return lines;
}

bool IsDaclProtected(HANDLE object) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  if (GetSecurityInfo(object, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                      &descriptor) != ERROR_SUCCESS)
    return false;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  const bool isProtected =
      GetSecurityDescriptorControl(descriptor, &control, &revision) && (control & SE_DACL_PROTECTED) != 0;
  LocalFree(descriptor);
  return isProtected;
}

}  // namespace zyntest
