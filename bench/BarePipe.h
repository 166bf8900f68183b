// The reference of the on-access request benches: the filter driver's control messages over a
// bare named pipe whose server answers each at once, one pipe instance at a time.
#pragma once

#include <string>

namespace zynbench {

// Seconds per round trip of `requests` messages naming `path`, each on a connection of its own.
double BarePipeSecondsPerRequest(const std::wstring& path, int requests);

}  // namespace zynbench
