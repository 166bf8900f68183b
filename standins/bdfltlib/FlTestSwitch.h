// For tests: a file "BDFLTLIB.fail" beside the DLL makes starts fail as a driver that does not
// load would. It holds the words "StartDriver" (FlStartDriver fails and nothing loads) and/or
// "StartScanner" (FlStartScanner2 fails). It is read at each start and never installed.
#pragma once

#include <string>

enum class FlStartStep { Driver, Scanner };

// The switch file in `folder` (with trailing backslash) refuses the step.
bool FlTestSwitchRefuses(const std::wstring& folder, FlStartStep step);
