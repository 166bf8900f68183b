/*
 * Builds the security descriptor for the suite's pipes and judges pipes and files by the SID of
 * their owner. OwnOwnerSid works out this process's owner, the CPipeSecurity constructor joins it
 * with a DACL, and IsOwnOwner compares a new instance's owner with the one in that descriptor. The
 * two ownership functions at the end share OwnerPasses and differ in the test they hand it.
 */
#include "PipeSecurity.h"

#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "ZynHandle.h"

namespace {

const wchar_t kLocalSystem[] = L"S-1-5-18";
const wchar_t kAdministrators[] = L"S-1-5-32-544";

// LocalFree of what the security functions hand out.
struct LocalMemory {
  ~LocalMemory() { LocalFree(memory); }
  void* memory = nullptr;
};

std::wstring TokenUserSid() {
  ZynKernelHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive())) return std::wstring();
  DWORD size = 0;
  // This call fails by design and just reports the size: the SID lies behind the TOKEN_USER
  // structure, so sizeof would be too small.
  GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  LocalMemory text;
  if (size == 0 || !GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size) ||
      !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid,
                              reinterpret_cast<LPWSTR*>(&text.memory)))
    return std::wstring();
  return static_cast<LPCWSTR>(text.memory);
}

bool IsMemberOf(WELL_KNOWN_SID_TYPE type) {
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof(sid);
  BOOL member = FALSE;
  // The null token stands for the caller's own. A group that is present but not enabled does not
  // count, so an administrator's unelevated process gets false.
  return CreateWellKnownSid(type, nullptr, sid, &size) && CheckTokenMembership(nullptr, sid, &member) &&
         member;
}

std::wstring OwnerOfThisProcess() {
  const std::wstring user = TokenUserSid();
  // Tested before the group, because LocalSystem's token also holds the Administrators and would
  // otherwise get their SID.
  if (user == kLocalSystem) return user;
  if (IsMemberOf(WinBuiltinAdministratorsSid)) return kAdministrators;  // elevated: the group may own
  return user;
}

bool OwnerIs(PSID owner, WELL_KNOWN_SID_TYPE type) {
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof(sid);
  return owner != nullptr && CreateWellKnownSid(type, nullptr, sid, &size) && EqualSid(owner, sid);
}

}  // namespace

const wchar_t* OwnOwnerSid() {
  // Worked out once and kept for the life of the process, so the returned pointer stays valid.
  static const std::wstring owner = OwnerOfThisProcess();
  return owner.c_str();
}

CPipeSecurity::CPipeSecurity(const wchar_t* dacl) {
  // In the service with kOnAccessDacl this gives "O:S-1-5-18D:(D;;GA;;;NU)(A;;GRGW;;;AU)".
  const std::wstring sddl = std::wstring(L"O:") + OwnOwnerSid() + dacl;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &m_descriptor,
                                                            nullptr)) {
    OutputDebugStringW(L"ConvertStringSecurityDescriptorToSecurityDescriptor failed.");
    m_descriptor = nullptr;
    return;
  }
  m_attributes.nLength = sizeof(m_attributes);
  m_attributes.lpSecurityDescriptor = m_descriptor;
  m_attributes.bInheritHandle = FALSE;
}

CPipeSecurity::~CPipeSecurity() { LocalFree(m_descriptor); }

bool CPipeSecurity::IsOwnOwner(HANDLE pipe) const {
  PSID expected = nullptr;
  BOOL defaulted = FALSE;
  if (m_descriptor == nullptr || !GetSecurityDescriptorOwner(m_descriptor, &expected, &defaulted)) return true;
  PSID owner = nullptr;
  LocalMemory descriptor;
  return GetSecurityInfo(pipe, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                         &descriptor.memory) == ERROR_SUCCESS &&
         owner != nullptr && EqualSid(owner, expected);
}

namespace {

// Whether the object's owner passes `accepted`; false when the owner cannot be read.
template <typename Accepted>
bool OwnerPasses(HANDLE object, SE_OBJECT_TYPE type, Accepted accepted) {
  // Points into the descriptor, so it may be used only until that is freed on return.
  PSID owner = nullptr;
  LocalMemory descriptor;
  return GetSecurityInfo(object, type, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                         &descriptor.memory) == ERROR_SUCCESS &&
         owner != nullptr && accepted(owner);
}

bool IsPrivileged(PSID owner) { return OwnerIs(owner, WinLocalSystemSid) || OwnerIs(owner, WinBuiltinAdministratorsSid); }

}  // namespace

bool IsOwnedByPrivilegedAccount(HANDLE object, SE_OBJECT_TYPE type) { return OwnerPasses(object, type, IsPrivileged); }

bool IsOwnedByThisOrPrivilegedAccount(HANDLE file) {
  static const std::wstring self = TokenUserSid();
  return OwnerPasses(file, SE_FILE_OBJECT, [](PSID owner) {
    if (IsPrivileged(owner)) return true;
    LocalMemory text;
    // When the token could not be read, self is empty and just the privileged owners pass.
    return ConvertSidToStringSidW(owner, reinterpret_cast<LPWSTR*>(&text.memory)) && !self.empty() &&
           self == static_cast<LPCWSTR>(text.memory);
  });
}
