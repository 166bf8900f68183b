// Who may do what in the store: SYSTEM and the administrators may do everything; other users may
// list the folder and read the index (so that a program running as the user can count the items),
// but neither read an item's content nor change anything.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

struct LocalFreeDeleter {
  void operator()(void* memory) const { LocalFree(memory); }
};
using SecurityDescriptor = std::unique_ptr<void, LocalFreeDeleter>;

// Self-relative descriptors with a protected DACL (the folder's with its owner too); null when
// one cannot be built.
SecurityDescriptor StoreFolderSecurity();  // inherited by the items written into the folder
SecurityDescriptor IndexFileSecurity();
SecurityDescriptor StoreMutexSecurity();

// Makes the administrators the folder's owner and sets its DACL (protected from what its parent
// would pass on). A Win32 error code.
DWORD ApplyStoreFolderSecurity(const std::wstring& folder);
