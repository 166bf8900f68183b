/*
 * Serves a local message pipe on which clients ask for a file access to be reported. The
 * constructor makes a fixed number of pipe instances and starts one thread for each; the
 * destructor signals m_stop and joins them. A thread loops in Serve: it waits for a client, reads
 * one message, has Answer turn it into a reply, writes that and disconnects. The overlapped calls
 * go through Await, which also watches m_stop, so a thread waiting for a client or a message wakes
 * up when the server ends.
 */
#include "FlControlServer.h"

#include <sddl.h>

#include <system_error>

namespace {

// The largest well-formed message: 16 header bytes plus 32767 * 2 path bytes, 65550 in all.
const DWORD kMaxMessage = sizeof(FlControlRequest) + kFlControlMaxPathChars * sizeof(WCHAR);

// The converted security descriptor is allocated by the system and has to go back through
// LocalFree, not delete.
struct LocalFreer {
  void operator()(void* memory) const { LocalFree(memory); }
};

std::system_error LastError(const char* what) {
  return std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

}  // namespace

FlControlServer::FlControlServer(FlScanner& scanner)
    : m_scanner(scanner), m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (!m_stop) throw LastError("CreateEvent");
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPipeSecurity, SDDL_REVISION_1,
                                                            &descriptor, nullptr))
    throw LastError("security descriptor");
  std::unique_ptr<void, LocalFreer> owned(descriptor);
  SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
  // All instances exist before the first thread starts, so a failure here can throw without a
  // thread to stop.
  for (int i = 0; i < kInstances; ++i) {
    ZynKernelHandle pipe(CreateNamedPipeW(
        FL_CONTROL_PIPE_NAME, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
        kInstances, sizeof(FlControlReply), kMaxMessage, 0, &security));
    if (!pipe) throw LastError("CreateNamedPipe");
    m_pipes.push_back(std::move(pipe));
  }
  // When a thread cannot be started the destructor will not run, and destroying a joinable
  // std::thread ends the process. The threads already running are therefore stopped and joined
  // here.
  try {
    for (ZynKernelHandle& pipe : m_pipes) m_threads.emplace_back(&FlControlServer::Serve, this, pipe.Get());
  } catch (...) {
    SetEvent(m_stop.Get());
    for (std::thread& thread : m_threads) thread.join();
    throw;
  }
}

FlControlServer::~FlControlServer() {
  // The pipe handles are members and close only after this body, when no thread uses them any
  // more.
  SetEvent(m_stop.Get());
  for (std::thread& thread : m_threads) thread.join();
}

// Waits for an overlapped call to end; false when it failed or the server stops (the call is
// then cancelled and has ended when this returns).
bool FlControlServer::Await(HANDLE pipe, OVERLAPPED& overlapped, BOOL started,
                            DWORD& bytes) const {
  if (!started) {
    const DWORD error = GetLastError();
    // The client connected before ConnectNamedPipe was called. No I/O is pending and the event is
    // not signaled, so waiting for it would hang.
    if (error == ERROR_PIPE_CONNECTED) return true;
    if (error != ERROR_IO_PENDING && error != ERROR_MORE_DATA) return false;
  }
  // The lowest signaled index wins, so a call that has already ended counts even when the stop is
  // signaled too.
  const HANDLE events[] = {overlapped.hEvent, m_stop.Get()};
  if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
    CancelIo(pipe);
    // Waits for the cancelled call to end: until then the system may still write into the
    // OVERLAPPED and the buffer, which belong to the caller.
    GetOverlappedResult(pipe, &overlapped, &bytes, TRUE);
    return false;
  }
  return GetOverlappedResult(pipe, &overlapped, &bytes, FALSE) != FALSE;
}

void FlControlServer::Serve(HANDLE pipe) {
  ZynKernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event) return;
  std::vector<BYTE> message(kMaxMessage);
  while (WaitForSingleObject(m_stop.Get(), 0) == WAIT_TIMEOUT) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.Get();
    DWORD bytes = 0;
    if (!Await(pipe, overlapped, ConnectNamedPipe(pipe, &overlapped), bytes)) {
      DisconnectNamedPipe(pipe);
      continue;
    }
    // Each call starts from a cleared OVERLAPPED; the event is reused, as the calls follow one
    // another.
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event.Get();
    const bool read = Await(pipe, overlapped,
                            ReadFile(pipe, message.data(), kMaxMessage, nullptr, &overlapped), bytes);
    if (read) {
      const FlControlReply reply = Answer(message, bytes);
      overlapped = OVERLAPPED{};
      overlapped.hEvent = event.Get();
      Await(pipe, overlapped, WriteFile(pipe, &reply, sizeof reply, nullptr, &overlapped), bytes);
      // Blocks until the client has read the reply, because disconnecting discards unread data.
      FlushFileBuffers(pipe);
    }
    DisconnectNamedPipe(pipe);
  }
}

FlControlReply FlControlServer::Answer(const std::vector<BYTE>& message, DWORD size) {
  FlControlReply reply{kFlControlMagic, kFlBadRequest, 0, 0, 0};
  FlControlRequest head;
  if (size < sizeof head) return reply;
  memcpy(&head, message.data(), sizeof head);
  // The bound on pathChars comes first, so the product cannot overflow. The size must then match
  // exactly: a path of 3 characters needs 16 + 6 = 22 bytes.
  if (head.magic != kFlControlMagic || head.pathChars > kFlControlMaxPathChars ||
      size != sizeof head + head.pathChars * sizeof(WCHAR))
    return reply;
  FlRequest request;
  request.processId = head.processId;
  request.flags = head.flags;
  // The path as an opened file's name would read: full, without "." and ".." steps, so that the
  // excluded folders hold whatever way the requester spelled it.
  const std::wstring given(reinterpret_cast<const WCHAR*>(message.data() + sizeof head),
                           head.pathChars);
  std::vector<WCHAR> full(kFlControlMaxPathChars + 1);
  const DWORD length = given.empty() ? 0
                                     : GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()),
                                                        full.data(), nullptr);
  // Zero means an empty path or a failed call; a length of 32768 or more means that the result did
  // not fit.
  if (length == 0 || length >= full.size()) return reply;
  request.path.assign(full.data(), length);
  request.reportUnopened = true;
  request.answer = std::make_shared<std::promise<FlOutcome>>();
  std::future<FlOutcome> answer = request.answer->get_future();
  // Keeps its default, kFlNotRunning with result 0, when Submit refuses the request.
  FlOutcome outcome;
  if (m_scanner.Submit(std::move(request))) outcome = answer.get();
  reply.disposition = outcome.disposition;
  reply.result = outcome.result;
  reply.threadIndex = outcome.threadIndex;
  reply.fileOpened = outcome.fileOpened ? 1 : 0;
  return reply;
}
