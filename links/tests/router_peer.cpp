// An endpoint in a process of its own for the router tests:
//   router_peer.exe PIPE NAME
// Commands: 2 answers its body, 3 waits the u32 milliseconds of its body and answers "late",
// 4 ends the program, 6 answers the process id. Command 5 has no handler.
#include <windows.h>

#include <cstring>

#include "RouterClient.h"

namespace {

HANDLE g_quit;

int Echo(void*, const RouterMessageHeader*, const void* body, uint32_t length, CIOVec* reply) {
  reply->Append(body, length);
  return 0;
}

int Slow(void*, const RouterMessageHeader*, const void* body, uint32_t length, CIOVec* reply) {
  uint32_t delay = 0;
  if (length >= sizeof(delay)) std::memcpy(&delay, body, sizeof(delay));
  Sleep(delay);
  reply->Append("late", 4);
  return 0;
}

int Quit(void*, const RouterMessageHeader*, const void*, uint32_t, CIOVec*) {
  SetEvent(g_quit);
  return 0;
}

int WhoAmI(void*, const RouterMessageHeader*, const void*, uint32_t, CIOVec* reply) {
  const uint32_t id = GetCurrentProcessId();
  reply->Append(&id, sizeof(id));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  g_quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CRouterClient* client = nullptr;
  if (RouterCreate(&client, argv[1], argv[2]) != kRouterOk || !client) return 1;
  RouterRegisterHandler(client, 2, Echo, nullptr);
  RouterRegisterHandler(client, 3, Slow, nullptr);
  RouterRegisterHandler(client, 4, Quit, nullptr);
  RouterRegisterHandler(client, 6, WhoAmI, nullptr);
  WaitForSingleObject(g_quit, INFINITE);
  Sleep(100);  // lets the quit command's reply go out
  RouterDestroy(client);
  CloseHandle(g_quit);
  return 0;
}
