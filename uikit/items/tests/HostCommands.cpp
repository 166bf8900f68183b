/*
 * Carries standard input from a blocking reader thread to the message loop's thread through that
 * thread's message queue, so commands run in order, between window messages. Each line travels as
 * a heap string whose ownership passes with the post.
 */
#include "HostCommands.h"

#include <cstdio>
#include <iostream>
#include <memory>

namespace uikittest {

namespace {

// Thread messages of the reader: a line (lParam: a std::string the receiver deletes), the end.
enum { kLine = WM_APP + 1, kEnd = WM_APP + 2 };

DWORD WINAPI ReadLines(LPVOID thread) {
  const DWORD id = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(thread));
  for (std::string line; std::getline(std::cin, line);) {
    // Only the prefix counts: "quit now" ends the input too, while " quit" is passed on as a
    // command.
    if (line.rfind("quit", 0) == 0) break;
    auto* posted = new std::string(line);
    // After a failed post no receiver will free the string.
    if (!::PostThreadMessageW(id, kLine, 0, reinterpret_cast<LPARAM>(posted))) delete posted;
  }
  ::PostThreadMessageW(id, kEnd, 0, 0);
  return 0;
}

}  // namespace

void PrintLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void RunHostCommands(const std::function<void(const std::string&)>& command, CWnd* window) {
  HANDLE reader = ::CreateThread(nullptr, 0, ReadLines,
                                 reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(::GetCurrentThreadId())), 0, nullptr);
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Thread messages have no window handle, so a window's own message numbered WM_APP + 2 is
    // still dispatched.
    if (!message.hwnd && message.message == kEnd) break;
    if (!message.hwnd && message.message == kLine) {
      const std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(message.lParam));
      command(*line);
      continue;
    }
    if (window && window->PreTranslateMessage(&message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  if (reader) ::CloseHandle(reader);
}

}  // namespace uikittest
