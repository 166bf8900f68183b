/*
 * Exposes CRouterServer through an opaque pointer: StartListen2 creates it, and the other two
 * calls cast it back, so they accept no other pointer.
 */
#include "Communicator.h"

#include <new>

#include "RouterServer.h"

void* Communicator::StartListen2(const char* pipeName) {
  if (!pipeName || !*pipeName) return nullptr;
  CRouterServer* server = new (std::nothrow) CRouterServer(pipeName, CRouterServer::SuiteMayRegister);
  if (server && !server->Start()) {
    delete server;
    return nullptr;
  }
  return server;
}

// The destructor blocks until the serving thread has ended.
void Communicator::StopListen2(void* listener) { delete static_cast<CRouterServer*>(listener); }

BOOL Communicator::GetSenderProcessId(void* listener, DWORD sequence, DWORD* processId) {
  if (!listener || !processId) return FALSE;
  return static_cast<CRouterServer*>(listener)->FindSender(sequence, processId) ? TRUE : FALSE;
}
