/*
 * Answers whether a process's user may delete a file by opening it for deletion under that user's
 * identity; the handle is closed again without deleting anything.
 */
#include "ListTaskSystem.h"

#include "Impersonator.h"
#include "ScannedFile.h"
#include "ZynHandle.h"

namespace {

class CRunningListTaskSystem : public IListTaskSystem {
 public:
  bool UserMayDelete(DWORD processId, const CString& path) override {
    CImpersonator impersonator;
    // Giving up here keeps the open below from running with the service's own rights.
    if (processId == 0 || !impersonator.ImpersonateProcessUser(processId)) return false;
    const ZynKernelHandle file(CreateFileW(CScannedFile::LongPathForm(path), DELETE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // The rights are checked before the sharing: a sharing violation means the user may.
    const bool may = file.IsValid() || GetLastError() == ERROR_SHARING_VIOLATION;
    // The error code is read before this call, which could change it.
    impersonator.Revert();
    return may;
  }
};

}  // namespace

IListTaskSystem& IListTaskSystem::Default() {
  static CRunningListTaskSystem system;
  return system;
}
