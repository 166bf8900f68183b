/*
 * A request's waiter blocks in Wait while the reply comes in through StoreReply, and
 * InvokeCallback passes the stored result on. StoreReply fills the fields without signalling
 * dataEvent, so the event has to be set after it for Wait to return the status.
 */
#include "RouterClient.h"

#include <algorithm>

// Both events reset themselves: a signal set before Wait begins is kept, and it ends one wait.
RouterPendingRequest::RouterPendingRequest(RouterReplyFn callback_, void* context_,
                                           LONG generation_)
    : dataEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      abortEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      callback(callback_),
      context(context_),
      generation(generation_) {}

uint32_t RouterPendingRequest::Wait(uint32_t timeout, const volatile LONG& connected,
                                    const volatile LONG& currentGeneration) {
  const HANDLE events[2] = {dataEvent.Get(), abortEvent.Get()};
  while (timeout == kRouterInfinite || timeout > 0) {
    if (!connected || currentGeneration != generation) return kRouterDisconnected;
    // A wait of 1200 ms runs as 500, 500 and 200; the infinite value also yields 500, so a lost
    // connection is noticed between slices.
    const DWORD slice = std::min<uint32_t>(500, timeout);
    const DWORD result = WaitForMultipleObjects(2, events, FALSE, slice);
    if (result == WAIT_OBJECT_0) return status;
    if (result == WAIT_OBJECT_0 + 1) return kRouterShutdown;
    if (result != WAIT_TIMEOUT) return kRouterWaitFailed;
    if (timeout != kRouterInfinite) timeout -= slice;
  }
  return kRouterTimeout;
}

void RouterPendingRequest::StoreReply(const RouterMessageHeader& header, const uint8_t* body,
                                      uint32_t length) {
  replyHeader = header;
  replyBody.Clear();
  if (!replyBody.Append(body, length))
    replyBody.Clear();  // no memory: the request completes with an empty body
  replied = true;
  // A "handler not found" reply carries the peer's status ahead of its text.
  if (RouterCommandOf(header.word) == kRouterCommandNotFound && length >= 8) {
    uint32_t words[2];
    std::memcpy(words, body, sizeof(words));
    // The second word must equal the bytes behind the two words, 12 for a 20-byte body; otherwise
    // status stays 0.
    if (length - 8 == words[1]) status = words[0];
  }
}

void RouterPendingRequest::InvokeCallback() const {
  if (callback)
    callback(context, &replyHeader, replyBody.Size() ? replyBody.Data() : nullptr,
             replyBody.Size());
}
