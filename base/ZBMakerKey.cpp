// The public key the maker's executables are checked against. Its value is a build input: the
// PEM file named by the CMake setting ZYN_MAKER_PUBLIC_KEY, turned into this record at build time.
#include "ZBSignature.h"

const ZBRsaPublicKey& ZBMakerPublicKey() {
  static const ZBRsaPublicKey key =
#include "ZBMakerKey.inc"
      ;
  return key;
}
