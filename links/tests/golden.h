// The golden files of links/tests/data, for the tests of the program-folder files.
#pragma once

#include <string>

#include "TestFiles.h"

namespace linkstest {

// links/tests/data/<name> of the source tree (ZYN_SOURCE_DIR).
std::string ReadGolden(const char* name);

}  // namespace linkstest
