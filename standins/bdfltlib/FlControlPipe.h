// The server end of the control pipe (FlControlProtocol.h): one instance per scanner thread. The
// thread listens on its instance in between the changes it reports, and answers a requester
// itself: the request reaches the scan callback without passing from thread to thread.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "FlRequest.h"
#include "ZynHandle.h"

class FlControlPipe {
 public:
  // Full control for the administrators and the system, nothing for anyone else.
  static constexpr const WCHAR* kPipeSecurity = L"D:P(A;;GA;;;BA)(A;;GA;;;SY)";
  // Reports a request and says what became of it.
  using Answerer = std::function<FlOutcome(const FlRequest&)>;

  // `count` instances of the pipe; throws std::system_error when one cannot be created.
  static std::vector<std::unique_ptr<FlControlPipe>> CreateInstances(ULONG count);
  FlControlPipe(const FlControlPipe&) = delete;
  FlControlPipe& operator=(const FlControlPipe&) = delete;

  // The calls below come from the one thread that serves the instance.
  // Waits for the next requester: Event() is set once one has connected.
  void Listen();
  HANDLE Event() const { return m_event.Get(); }
  // Once Event() is set: reads the request, has `answer` report it, writes the reply back and
  // waits until the requester let go of its end; then listens again. Every wait ends early when
  // `stop` is set.
  void Serve(HANDLE stop, const Answerer& answer);
  // Ends the wait for a requester; nothing writes into the instance's state afterwards.
  void StopListening();

 private:
  enum class State { Idle, Listening, Connected, Broken };

  FlControlPipe(ZynKernelHandle pipe, ZynKernelHandle event);
  OVERLAPPED& FreshOverlapped();
  // The end of an overlapped call that `started` with the given result; false when it failed or
  // `stop` was set first (the call has then ended too).
  bool Await(HANDLE stop, BOOL started, DWORD& bytes);
  FlControlReply Answer(DWORD size, const Answerer& answer);

  ZynKernelHandle m_pipe;
  ZynKernelHandle m_event;  // manual reset: the event of every overlapped call on the pipe
  OVERLAPPED m_overlapped{};
  State m_state = State::Idle;
  std::vector<BYTE> m_message;
  std::vector<WCHAR> m_fullPath;
};
