#pragma once
// Router.dll: the message router that serves a named pipe inside the service process. Every
// party connects to the pipe as an endpoint (router client library) and registers its name;
// the router delivers each request to the endpoint named in it and each reply back to the
// requester. A registration is answered with a reply (command 1, the request's sequence) that
// names what the connection holds: the name, or nothing when it was refused. Names are held
// only by the suite's own programs, each by the first live connection that registered it.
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
  // Starts serving the pipe (narrow name); while another server holds the name, the router
  // waits for it to go and serves the pipe from then on. Null without a name.
  static void* StartListen2(const char* pipeName);
  // Ends the service of a listener from StartListen2 and frees it; null is ignored.
  static void StopListen2(void* listener);
  // The process id of the client whose request reached its endpoint with `sequence` and has
  // not been answered yet; FALSE when the router knows no such request.
  static BOOL GetSenderProcessId(void* listener, DWORD sequence, DWORD* processId);
};
