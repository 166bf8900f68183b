#include "FlControlPipe.h"

#include <sddl.h>

#include <system_error>

namespace {

const DWORD kMaxMessage = sizeof(FlControlRequest) + kFlControlMaxPathChars * sizeof(WCHAR);
// A requester that connected and left at once is let go, and the instance listens again; an
// instance that keeps failing so is out of service.
const int kListenAttempts = 16;

struct LocalFreer {
  void operator()(void* memory) const { LocalFree(memory); }
};

std::system_error LastError(const char* what) {
  return std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

}  // namespace

FlControlPipe::FlControlPipe(ZynKernelHandle pipe, ZynKernelHandle event)
    : m_pipe(std::move(pipe)), m_event(std::move(event)), m_message(kMaxMessage + sizeof(WCHAR)),
      m_fullPath(kFlControlMaxPathChars + 1) {}

std::vector<std::unique_ptr<FlControlPipe>> FlControlPipe::CreateInstances(ULONG count) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPipeSecurity, SDDL_REVISION_1,
                                                            &descriptor, nullptr))
    throw LastError("security descriptor");
  std::unique_ptr<void, LocalFreer> owned(descriptor);
  SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
  std::vector<std::unique_ptr<FlControlPipe>> instances;
  for (ULONG i = 0; i < count; ++i) {
    ZynKernelHandle pipe(CreateNamedPipeW(
        FL_CONTROL_PIPE_NAME, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, count,
        sizeof(FlControlReply), kMaxMessage, 0, &security));
    if (!pipe) throw LastError("CreateNamedPipe");
    ZynKernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) throw LastError("CreateEvent");
    instances.emplace_back(new FlControlPipe(std::move(pipe), std::move(event)));
  }
  return instances;
}

OVERLAPPED& FlControlPipe::FreshOverlapped() {
  m_overlapped = OVERLAPPED{};
  m_overlapped.hEvent = m_event.Get();
  return m_overlapped;
}

void FlControlPipe::Listen() {
  m_state = State::Broken;
  for (int attempt = 0; attempt < kListenAttempts; ++attempt) {
    if (ConnectNamedPipe(m_pipe.Get(), &FreshOverlapped())) {
      m_state = State::Connected;
      return;
    }
    switch (GetLastError()) {
      case ERROR_IO_PENDING:
        m_state = State::Listening;
        return;
      case ERROR_PIPE_CONNECTED:  // a requester came in between: the event is not set for it
        m_state = State::Connected;
        SetEvent(m_event.Get());
        return;
      case ERROR_NO_DATA:  // it came and went
        DisconnectNamedPipe(m_pipe.Get());
        continue;
      default:
        return;
    }
  }
}

void FlControlPipe::StopListening() {
  if (m_state != State::Listening) return;
  DWORD bytes = 0;
  CancelIo(m_pipe.Get());
  GetOverlappedResult(m_pipe.Get(), &m_overlapped, &bytes, TRUE);
  m_state = State::Idle;
}

bool FlControlPipe::Await(HANDLE stop, BOOL started, DWORD& bytes) {
  // A call that completed at once holds its result already: no wait.
  if (!started) {
    const DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING) return false;
    const HANDLE events[] = {m_event.Get(), stop};
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
      CancelIo(m_pipe.Get());
      GetOverlappedResult(m_pipe.Get(), &m_overlapped, &bytes, TRUE);
      return false;
    }
  }
  return GetOverlappedResult(m_pipe.Get(), &m_overlapped, &bytes, FALSE) != FALSE;
}

void FlControlPipe::Serve(HANDLE stop, const Answerer& answer) {
  DWORD bytes = 0;
  const bool connected =
      m_state == State::Connected ||
      (m_state == State::Listening &&
       GetOverlappedResult(m_pipe.Get(), &m_overlapped, &bytes, FALSE) != FALSE);
  m_state = State::Idle;
  if (connected &&
      Await(stop, ReadFile(m_pipe.Get(), m_message.data(), kMaxMessage, nullptr, &FreshOverlapped()),
            bytes)) {
    const FlControlReply reply = Answer(bytes, answer);
    // The requester reads the reply and closes its end, which ends the last read. Unlike a flush,
    // that wait gives way to `stop` when a requester never reads.
    if (Await(stop, WriteFile(m_pipe.Get(), &reply, sizeof reply, nullptr, &FreshOverlapped()),
              bytes))
      Await(stop, ReadFile(m_pipe.Get(), m_message.data(), kMaxMessage, nullptr, &FreshOverlapped()),
            bytes);
  }
  DisconnectNamedPipe(m_pipe.Get());
  Listen();
}

FlControlReply FlControlPipe::Answer(DWORD size, const Answerer& answer) {
  FlControlReply reply{kFlControlMagic, kFlBadRequest, 0, 0, 0};
  FlControlRequest head;
  if (size < sizeof head) return reply;
  memcpy(&head, m_message.data(), sizeof head);
  if (head.magic != kFlControlMagic || head.pathChars > kFlControlMaxPathChars ||
      size != sizeof head + head.pathChars * sizeof(WCHAR) || head.pathChars == 0)
    return reply;
  // The path as an opened file's name would read: full, without "." and ".." steps, so that the
  // excluded folders hold whatever way the requester spelled it.
  WCHAR* given = reinterpret_cast<WCHAR*>(m_message.data() + sizeof head);
  given[head.pathChars] = L'\0';  // the buffer holds one character more than a message
  const DWORD length = GetFullPathNameW(given, static_cast<DWORD>(m_fullPath.size()),
                                        m_fullPath.data(), nullptr);
  if (length == 0 || length >= m_fullPath.size()) return reply;
  FlRequest request;
  request.processId = head.processId;
  request.flags = head.flags;
  request.path.assign(m_fullPath.data(), length);
  request.reportUnopened = true;
  const FlOutcome outcome = answer(request);
  reply.disposition = outcome.disposition;
  reply.result = outcome.result;
  reply.threadIndex = outcome.threadIndex;
  reply.fileOpened = outcome.fileOpened ? 1 : 0;
  return reply;
}
