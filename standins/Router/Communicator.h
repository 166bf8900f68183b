#pragma once
// Router.dll: the message router that serves a named pipe inside the service process. Every
// party connects to the pipe as an endpoint (router client library) and registers its name;
// the router delivers each request to the endpoint named in it and each reply back to the
// requester.
//
// The router also records the process id of every connected client. While a delivered request
// waits for its reply, the receiving endpoint can ask which process sent it: it passes the
// sequence number it saw in the request's head.
#include <windows.h>

#ifdef ZYN_ROUTER_BUILD
#define ZYN_ROUTER_API __declspec(dllexport)
#else
#define ZYN_ROUTER_API __declspec(dllimport)
#endif

class ZYN_ROUTER_API Communicator {
 public:
  // Starts serving the pipe (narrow name); null when the pipe already has a server or cannot
  // be created.
  static void* StartListen2(const char* pipeName);
  // Ends the service of a listener from StartListen2 and frees it; null is ignored.
  static void StopListen2(void* listener);
  // The process id of the client whose request reached its endpoint with `sequence` and has
  // not been answered yet; FALSE when the router knows no such request.
  static BOOL GetSenderProcessId(void* listener, DWORD sequence, DWORD* processId);
};
