/*
 * Accepts a file by the name of its verified signer or, without a verified Authenticode signature,
 * by its maker signature resource, both taken from one ZBPEInfo call.
 */
#include "ZBMakerSignature.h"

#include <cwchar>

#include "ZBPEInfo.h"

namespace {

const wchar_t kMakerSigner[] = L"Orvane Software (beijing) Co. Ltd";

}  // namespace

BOOL IsFileSignedByMaker(const wchar_t* path, DWORD* byAuthenticode) {
  *byAuthenticode = 0;
  BOOL accepted = FALSE;
  ZBPEINFO info = {};
  info.size = ZBPEINFO::kFullSize;
  ZBPEInfo collector;
  if (collector.GetInfo(path, &info, ZBPEI_TRUST | ZBPEI_SIGNER) && ZBPEInfoHasResult(&info, ZBPEI_TRUST)) {
    const DWORD status = info.trust.status;
    if ((status & ZBTRUST_AUTHENTICODE) == ZBTRUST_AUTHENTICODE) {
      // A verified signature under another name ends the matter: the maker resource is not tried.
      if (info.signer.subject && _wcsicmp(info.signer.subject, kMakerSigner) == 0) {
        *byAuthenticode = 1;
        accepted = TRUE;
      }
    } else if ((status & (ZBTRUST_MAKER_FOUND | ZBTRUST_MAKER_VALID)) == (ZBTRUST_MAKER_FOUND | ZBTRUST_MAKER_VALID)) {
      accepted = TRUE;
    }
  }
  info.Free();
  return accepted;
}
