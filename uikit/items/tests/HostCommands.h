#pragma once
// The command line between a host test and a window program it drives: the program answers
// on standard output (UTF-8 lines) and reads the host's commands from standard input on a
// thread of its own, handing each line to the window thread.
//
//   uikittest::PrintLine("ready 40 40 520 360");
//   uikittest::RunHostCommands([&](const std::string& line) { ... PrintLine("done"); }, &dialog);
#include <afxwin.h>

#include <functional>
#include <string>

namespace uikittest {

// One line to standard output, flushed.
void PrintLine(const std::string& line);

// Dispatches the thread's messages (through `window`'s PreTranslateMessage first, when one is
// given) and calls `command` on this thread with each line of standard input, until a line
// starting with "quit" or the end of the input.
void RunHostCommands(const std::function<void(const std::string&)>& command, CWnd* window = nullptr);

}  // namespace uikittest
