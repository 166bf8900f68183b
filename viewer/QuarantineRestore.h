// Restoring one item to a folder the user chose (the item's former folder by default), with the
// restored file optionally put on the user's trusted list: what the restore dialog does once the
// user pressed OK. The caller removes the item's row when it came back.
#pragma once

#include <afx.h>

#include "QuarantineItem.h"
#include "QuarantineStore.h"

// The former path with every '/' made '\', split after its last '\': the folder keeps that '\'.
struct FormerPlace {
  CString folder;
  CString fileName;
};
FormerPlace SplitFormerPath(const CString& formerPath);

enum class RestoreOutcome {
  kRestored,       // the file is in the folder and the item left the store
  kFolderMissing,  // no folder of that name: nothing was changed
  kRefused,        // the store did not restore it: the item stays, the trusted list as it was
};

// Restores the item into `folder` under its former file name; with `addToTrustList` the restored
// file is put on the trusted list before it comes back (taken off again when it does not, unless
// it was there before).
RestoreOutcome RestoreToFolder(QuarantineStore& store, const QuarantineItem& item, CString folder,
                               bool addToTrustList);
