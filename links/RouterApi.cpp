// The router client library's plain functions around the CRouterClient handle.
#include "RouterClient.h"

#include <cstring>
#include <new>

namespace {

// The empty name is refused here because it addresses the router itself, as
// CRouterClient::Register does.
bool IsValidTarget(const char* target) {
  return target && *target && std::strlen(target) <= kRouterMaxName;
}

}  // namespace

// kRouterOk does not mean connected: the constructor tries the pipe once, and the client's reader
// thread goes on trying.
uint32_t RouterCreate(CRouterClient** client, const char* pipeName, const char* ownName) {
  *client = nullptr;
  if (!pipeName || !*pipeName || !ownName || !*ownName || std::strlen(ownName) > kRouterMaxName)
    return kRouterTooLong;
  *client = new (std::nothrow) CRouterClient(pipeName, ownName);
  return kRouterOk;
}

uint32_t RouterRegisterHandler(CRouterClient* client, uint32_t command, RouterHandlerFn handler,
                               void* context) {
  if (!client) return kRouterNullClient;
  return client->RegisterHandler(command, handler, context);
}

// Without a callback this returns as soon as the message is written. With one it waits up to
// `timeout`, and a reply that comes later still reaches the callback, so `context` must outlive
// the call.
uint32_t RouterSend(CRouterClient* client, const char* target, uint32_t command, const void* data,
                    uint32_t length, uint32_t timeout, RouterReplyFn callback, void* context,
                    RouterSendProgress* progress) {
  if (!client) return kRouterNullClient;
  if (!client->IsConnected()) return kRouterNotConnected;
  if (!IsValidTarget(target)) return kRouterTooLong;
  return client->SendMessage(target, command, data, length, timeout, callback, context, nullptr,
                             progress);
}

// Sets no time limit of its own: the wait ends with a reply, a lost connection or the client's
// shutdown.
uint32_t RouterSendAndWait(CRouterClient* client, const char* target, uint32_t command,
                           const void* data, uint32_t length, CIOVec* reply,
                           RouterSendProgress* progress) {
  if (!client) return kRouterNullClient;
  if (!client->IsConnected()) return kRouterNotConnected;
  if (!IsValidTarget(target)) return kRouterTooLong;
  return client->SendMessage(target, command, data, length, kRouterInfinite, nullptr, nullptr,
                             reply, progress);
}

// Must not be called from a handler, because the destructor waits for the worker thread that runs
// it.
void RouterDestroy(CRouterClient* client) { delete client; }
