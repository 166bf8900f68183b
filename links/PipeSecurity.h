// The rights of the named pipes the suite creates, and who owns a pipe (or a file).
//
// A server end is created with an explicit owner: LocalSystem in the service, the Administrators
// group in an elevated process (the "/safemode" body), the user otherwise. Whoever creates a pipe
// name first decides the security of every later instance, so a server end that finds another
// owner on its new instance knows that someone else holds the name. The user's side of a link
// identifies the SYSTEM service's end by the owner of its pipe, which a standard user may read
// although it may not open the service's process.
#pragma once

#include <windows.h>
#include <accctrl.h>

class CPipeSecurity {
 public:
  // The OnAccess pipes: local processes of any account read and write, network clients not.
  static constexpr const wchar_t* kOnAccessDacl = L"D:(D;;GA;;;NU)(A;;GRGW;;;AU)";
  // The router pipe "\\.\pipe\RPScanner": LocalSystem and the Administrators full control,
  // authenticated users read and write but create no instance of their own
  // (FILE_GENERIC_READ | FILE_GENERIC_WRITE without FILE_CREATE_PIPE_INSTANCE).
  static constexpr const wchar_t* kRouterDacl = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x0012019b;;;AU)";

  // `dacl`: the DACL in SDDL; the owner is this process's (see above).
  explicit CPipeSecurity(const wchar_t* dacl);
  ~CPipeSecurity();
  CPipeSecurity(const CPipeSecurity&) = delete;
  CPipeSecurity& operator=(const CPipeSecurity&) = delete;

  // Null when the descriptor could not be built: the pipe then gets the creator's default
  // rights, never open ones.
  SECURITY_ATTRIBUTES* Attributes() { return m_descriptor != nullptr ? &m_attributes : nullptr; }
  // True when `pipe`, an instance this process created with these attributes, has the owner
  // they give: nobody else created the pipe name first.
  bool IsOwnOwner(HANDLE pipe) const;

 private:
  PSECURITY_DESCRIPTOR m_descriptor = nullptr;
  SECURITY_ATTRIBUTES m_attributes = {};
};

// The owner this process gives the pipes it creates, as a SID string: LocalSystem (S-1-5-18), the
// Administrators (S-1-5-32-544) in an elevated process, or the user.
const wchar_t* OwnOwnerSid();
// True when the owner of the object is LocalSystem or the Administrators: a kernel object (a pipe
// end), or with SE_FILE_OBJECT a file or folder held open with READ_CONTROL.
bool IsOwnedByPrivilegedAccount(HANDLE object, SE_OBJECT_TYPE type = SE_KERNEL_OBJECT);
// The same for a file or folder, its owner being also taken when it is the user this process runs
// as (LocalSystem in the service): what no other standard user can have made.
bool IsOwnedByThisOrPrivilegedAccount(HANDLE file);
