// For tests: in the test build of the DLL (ZYN_TEST_SWITCHES), a file "BDFLTLIB.fail" beside it
// makes starts fail as a driver that does not load would. It holds the words "StartDriver"
// (FlStartDriver fails and nothing loads) and/or "StartScanner" (FlStartScanner2 fails). It is
// read at each start. The shipped build never reads it: whoever can write the program folder
// must not be able to keep the driver of the SYSTEM service from starting.
#pragma once

#include <string>

enum class FlStartStep { Driver, Scanner };

// The switch file in `folder` (with trailing backslash) refuses the step.
bool FlTestSwitchRefuses(const std::wstring& folder, FlStartStep step);
