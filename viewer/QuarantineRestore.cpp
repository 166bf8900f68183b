/*
 * Restores one item into an existing folder, putting the target path on the trusted list before
 * the store is called and withdrawing it when the store refuses.
 */
#include "QuarantineRestore.h"

#include "RestoreTrust.h"

namespace {

bool IsFolder(const CString& path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

FormerPlace SplitFormerPath(const CString& formerPath) {
  CString path(formerPath);
  path.Replace(L'/', L'\\');
  const int slash = path.ReverseFind(L'\\');
  // Without a '\' ReverseFind gives -1, so the folder is empty and the whole text is the file
  // name.
  return FormerPlace{path.Left(slash + 1), path.Mid(slash + 1)};
}

RestoreOutcome RestoreToFolder(QuarantineStore& store, const QuarantineItem& item, CString folder,
                               bool addToTrustList) {
  if (folder.IsEmpty())
    return RestoreOutcome::kFolderMissing;
  if (folder.GetAt(folder.GetLength() - 1) != L'\\')
    folder += L'\\';
  if (!IsFolder(folder))
    return RestoreOutcome::kFolderMissing;
  // The same path goes to Trust, Restore and Withdraw, so they must share this one value.
  const std::vector<CString> destination{folder + SplitFormerPath(item.formerPath).fileName};
  RestoreTrust trust;
  if (addToTrustList)
    trust.Trust(destination);
  if (store.Restore(item.storeName, destination.front()))
    return RestoreOutcome::kRestored;
  trust.Withdraw(destination);
  return RestoreOutcome::kRefused;
}
