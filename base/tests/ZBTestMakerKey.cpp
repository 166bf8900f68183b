// Tests check the maker signature resource against the test key instead of the build's key.
#include "ZBTestKey.h"

const ZBRsaPublicKey& ZBMakerPublicKey() { return zbtest::TestKey::Instance().Public(); }
