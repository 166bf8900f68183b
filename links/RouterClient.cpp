/*
 * Keeps one pipe connection to the router and carries outgoing requests, their replies and
 * incoming requests over it. Callers write on their own threads in SendMessage and, if they want a
 * reply, wait on an entry in m_pending. The reader thread connects again when needed, cuts the
 * received bytes into messages, matches replies to pending entries by sequence number and queues
 * requests for a worker, which runs the handler and sends its reply. The pending, handler, queue,
 * pipe and worker data each have their own lock. Shutdown must end the waits and the threads
 * before the members go.
 */
#include "RouterClient.h"

#include <cstring>
#include <new>

#include "PipeSecurity.h"

namespace {

// Also the length of each alertable sleep in ReadOnce, and so how soon the reader notices a stop
// or a registration that is due.
constexpr DWORD kReconnectDelay = 50;
constexpr DWORD kRefusedServerDelay = 1000;  // a pipe that someone else serves is tried less often
constexpr DWORD kRegisterAgainDelay = 500;   // a refused name is asked for again, until it is free
constexpr DWORD kStopWait = 500;
// Bounds how long an idle worker takes to see that m_running is cleared, since Shutdown releases
// the semaphore only once.
constexpr DWORD kWorkerPoll = 100;

// Counts a send in progress for as long as it runs.
class CallScope {
 public:
  explicit CallScope(volatile LONG& calls) : m_calls(calls) { InterlockedIncrement(&m_calls); }
  ~CallScope() { InterlockedDecrement(&m_calls); }

 private:
  volatile LONG& m_calls;
};

// Builds one whole message (head and body) in `message`; false when the buffer cannot grow.
bool BuildMessage(CIOVec& message, uint32_t word, uint32_t sequence,
                  const char (&name)[kRouterNameSize], const void* body, uint32_t length) {
  RouterMessageHeader header;
  header.word = word;
  header.sequence = sequence;
  std::memcpy(header.name, name, kRouterNameSize);
  message.Clear();
  return message.Reserve(kRouterHeaderSize + length) &&
         message.Append(&header, kRouterHeaderSize) && message.Append(body, length);
}

void StopThread(const ZynKernelHandle& thread, const char* timeoutText) {
  if (!thread.IsValid()) return;
  // A thread that has not ended after 500 ms is terminated, so that it does not run on over a
  // client being destroyed.
  if (WaitForSingleObject(thread.Get(), kStopWait) != WAIT_OBJECT_0) {
    OutputDebugStringA(timeoutText);
    TerminateThread(thread.Get(), 0);
  }
}

const char kNotFoundText[] = "Command handler not found";

#pragma pack(push, 1)
// 4 + 4 + 26 bytes, the text counted with its NUL. Without the packing the size would be rounded
// up to 36.
struct NotFoundBody {
  uint32_t status;
  uint32_t textLength;
  char text[sizeof(kNotFoundText)];
};
#pragma pack(pop)
static_assert(sizeof(NotFoundBody) == 34, "the handler-not-found body is 34 bytes");

}  // namespace

// The first Connect runs here, before the reader thread exists; later ones run on that thread
// only. The receive buffer and the registration fields therefore need no lock.
CRouterClient::CRouterClient(const char* pipeName, const char* ownName)
    : m_semaphore(CreateSemaphoreW(nullptr, 0, 0x7FFFFFFF, nullptr)),
      m_pipeName(pipeName),
      m_ownName(ownName) {
  std::memset(&m_readOverlapped, 0, sizeof(m_readOverlapped));
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  // The remainder lies between 0 and 0x7FFFFFFE, so the starting number is never negative.
  m_sequence = static_cast<LONG>(static_cast<uint32_t>(counter.LowPart) % 0x7FFFFFFF);
  Connect();
  m_reader.Reset(CreateThread(nullptr, 0, ReaderThread, this, 0, nullptr));
  StartWorker();
}

CRouterClient::~CRouterClient() { Shutdown(); }

// A null handler removes the command. A request already queued keeps its own copy of the old
// handler and context, so the context must stay valid until that request is served.
uint32_t CRouterClient::RegisterHandler(uint32_t command, RouterHandlerFn handler, void* context) {
  CSingleLock lock(&m_handlerLock, TRUE);
  if (handler)
    m_handlers.emplace(command, HandlerEntry{handler, context});
  else
    m_handlers.erase(command);
  return kRouterOk;
}

// Returns a counted reference: the handle stays open for a caller in the middle of a read or write
// even if DropConnection lets go of it.
CRouterClient::PipeRef CRouterClient::CurrentPipe() {
  CSingleLock lock(&m_pipeLock, TRUE);
  return m_pipe;
}

void CRouterClient::DropConnection() {
  // Cleared before the pipe is released, so that new sends are turned away first.
  InterlockedExchange(&m_connected, 0);
  CSingleLock lock(&m_pipeLock, TRUE);
  m_pipe.reset();
}

// The server may only identify this end, never act as it; and only the router, whose pipe a
// privileged account owns, is talked to: a pipe someone else created first is left unused.
uint32_t CRouterClient::Connect() {
  DropConnection();
  HANDLE handle = CreateFileA(m_pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                              nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  PipeRef pipe(new (std::nothrow) ZynKernelHandle(handle));
  if (!pipe) {
    CloseHandle(handle);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  if (!IsOwnedByPrivilegedAccount(handle)) {
    // Makes the reader's next pause 1000 ms instead of 50; `pipe` closes the handle on return.
    m_refusedServer = true;
    return ERROR_ACCESS_DENIED;
  }
  // A client end opens in byte mode; message mode makes one read return data from one message at
  // most.
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (!SetNamedPipeHandleState(handle, &mode, nullptr, nullptr)) return 0;
  {
    CSingleLock lock(&m_pipeLock, TRUE);
    m_pipe = pipe;
  }
  // Part of a message from the former connection would otherwise be taken as the start of the
  // first new one.
  m_receive.Clear();
  // Requests remember the generation they were made in. It goes up before m_connected is set, so a
  // sender that sees the new connection also gets the new number.
  InterlockedIncrement(&m_generation);
  InterlockedExchange(&m_connected, 1);
  Register();
  return 0;
}

// Fire-and-forget; the router's answer names what this connection holds (see DeliverReply).
void CRouterClient::Register() {
  // Stored before the write, because Dispatch recognises the router's answer by this number.
  m_registrationSequence = NextSequence();
  m_registerAgainAt = 0;
  char name[kRouterNameSize];
  RouterSetName(name, m_ownName.c_str());
  const char router[kRouterNameSize] = {};  // the router itself: the empty name
  CIOVec message;
  if (BuildMessage(message, RouterMakeWord(true, kRouterCommandRegister, kRouterHeaderSize + kRouterNameSize),
                   m_registrationSequence, router, name, kRouterNameSize))
    WriteWhole(message);
}

// On the reader thread: a name refused because another connection still held it is asked for
// again, so that the endpoint holds it as soon as it is free.
void CRouterClient::OnRegistrationAnswer(const RouterMessageHeader& header) {
  // An empty name in the answer means that this connection holds no name; the next attempt is due
  // 500 ms from now.
  if (RouterNameLength(header.name) == 0) m_registerAgainAt = GetTickCount() + kRegisterAgainDelay;
}

void CRouterClient::RegisterAgainWhenDue() {
  // The signed difference stays right when the tick count wraps: due at 0x64 and now at 0xFFFFFFF0
  // gives -116, so it is not yet time. 0 means that nothing is due.
  if (m_registerAgainAt != 0 && m_connected && static_cast<LONG>(GetTickCount() - m_registerAgainAt) >= 0)
    Register();
}

uint32_t CRouterClient::NextSequence() {
  // Keeps the top bit clear: after 0x7FFFFFFF comes 0, not a negative number.
  return static_cast<uint32_t>(InterlockedIncrement(&m_sequence)) & 0x7FFFFFFF;
}

// Each call has its own event and OVERLAPPED, so several threads can write at once, and one
// message is one write, so messages do not mix. A failure is only returned; dropping the
// connection is left to the reader.
uint32_t CRouterClient::WriteWhole(const CIOVec& message) {
  PipeRef pipe = CurrentPipe();
  if (!pipe) return kRouterDisconnected;
  ZynKernelHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!done.IsValid()) return kRouterDisconnected;
  OVERLAPPED overlapped = {};
  overlapped.hEvent = done.Get();
  DWORD written = 0;
  if (!WriteFile(pipe->Get(), message.Data(), message.Size(), nullptr, &overlapped) &&
      GetLastError() != ERROR_IO_PENDING)
    return kRouterDisconnected;
  // Waits without a limit, because the system uses `overlapped` and the message until the write
  // ends. Shutdown releases a stuck write with CancelIoEx.
  if (!GetOverlappedResult(pipe->Get(), &overlapped, &written, TRUE) || written != message.Size())
    return kRouterDisconnected;
  return kRouterOk;
}

uint32_t CRouterClient::SendMessage(const char* target, uint32_t command, const void* data,
                                    uint32_t length, uint32_t timeout, RouterReplyFn callback,
                                    void* context, CIOVec* reply, RouterSendProgress* progress) {
  // Shutdown waits for this count to reach 0, so the members outlive the call.
  CallScope scope(m_calls);
  if (!m_connected) return kRouterNotConnected;
  if (std::strlen(target) > kRouterMaxName) return kRouterTooLong;
  if (progress) *progress = RouterSendProgress{0, 0};
  if (length > kRouterMaxBody) return kRouterTooLong;
  char name[kRouterNameSize];
  RouterSetName(name, target);
  CIOVec message;
  // Tried before the request is registered, so that a lack of memory here leaves no entry behind.
  if (!message.Reserve(kRouterHeaderSize + length)) return kRouterTooLong;

  const bool fireAndForget = !callback && !reply;
  std::shared_ptr<RouterPendingRequest> request;
  uint32_t sequence = NextSequence();
  if (!fireAndForget) {
    request.reset(new (std::nothrow) RouterPendingRequest(callback, context, m_generation));
    if (!request || !request->dataEvent.IsValid() || !request->abortEvent.IsValid())
      return kRouterTooLong;
    CSingleLock lock(&m_pendingLock, TRUE);
    // Shutdown clears m_running under this same lock, so no request can enter the map after it has
    // been emptied.
    if (!m_running) return kRouterShutdown;
    while (m_pending.count(sequence)) sequence = NextSequence();
    // Registered before the write, because the reply may arrive on the reader thread before
    // WriteWhole returns.
    m_pending.emplace(sequence, request);
  }
  BuildMessage(message, RouterMakeWord(true, command, kRouterHeaderSize + length), sequence, name,
               data, length);

  uint32_t status = WriteWhole(message);
  if (fireAndForget) {
    if (progress) progress->state = 2;
    return status;
  }
  if (status == kRouterOk) {
    if (progress) *progress = RouterSendProgress{1, sequence};
    status = request->Wait(timeout, m_connected, m_generation);
    if (progress) progress->state = 2;
    // Shutdown has already emptied the map, and the callback is not run in this case.
    if (status == kRouterShutdown) return status;
    if (status == kRouterTimeout) return FinishTimedOut(sequence, request);
  }
  // DeliverReply reaches a request only through the map, so once the entry is gone the reply body
  // no longer changes and can be copied without the lock.
  RemovePending(sequence, request);
  if (reply) {
    reply->Clear();
    reply->Append(request->replyBody.Data(), request->replyBody.Size());
  }
  request->InvokeCallback();
  return status;
}

// A timed-out request stays registered so that a late reply still reaches its callback; a
// reply that came in while the wait was giving up is handed over here instead.
uint32_t CRouterClient::FinishTimedOut(uint32_t sequence,
                                       const std::shared_ptr<RouterPendingRequest>& request) {
  {
    CSingleLock lock(&m_pendingLock, TRUE);
    // DeliverReply works under the same lock, so only one side runs the callback. With a timeout
    // of 1000 ms, a reply after 1200 ms finds `abandoned` set and is handed over there; one
    // already stored is handed over below.
    if (!request->replied) {
      request->abandoned = true;
      return kRouterTimeout;
    }
  }
  RemovePending(sequence, request);
  request->InvokeCallback();
  return kRouterTimeout;
}

void CRouterClient::RemovePending(uint32_t sequence,
                                  const std::shared_ptr<RouterPendingRequest>& request) {
  CSingleLock lock(&m_pendingLock, TRUE);
  auto it = m_pending.find(sequence);
  // The entry is compared as well as the number, so that another request under the same number is
  // not removed.
  if (it != m_pending.end() && it->second == request) m_pending.erase(it);
}

DWORD WINAPI CRouterClient::ReaderThread(LPVOID self) {
  static_cast<CRouterClient*>(self)->ReaderLoop();
  return 0;
}

// Runs inside SleepEx on the reader thread, the thread that started the read, so these fields need
// no lock.
VOID CALLBACK CRouterClient::OnReadComplete(DWORD error, DWORD bytes, LPOVERLAPPED overlapped) {
  CRouterClient* self = static_cast<CRouterClient*>(overlapped->hEvent);
  self->m_readError = error;
  self->m_readBytes = bytes;
  self->m_readDone = true;
}

void CRouterClient::ReaderLoop() {
  while (m_running) {
    PipeRef pipe = m_connected ? CurrentPipe() : PipeRef();
    if (!pipe) {
      // The pause comes before the attempt, and the flag holds for one round only: Connect sets it
      // again if the server is still refused.
      Sleep(m_refusedServer ? kRefusedServerDelay : kReconnectDelay);
      m_refusedServer = false;
      if (m_running) Connect();
      continue;
    }
    if (!ReadOnce(pipe)) {
      if (m_running) DropConnection();
      continue;
    }
    DispatchBuffered();
  }
}

// Reads what arrives next into the free part of the receive buffer, running the completion on
// this thread's alertable sleeps; false when the connection failed.
bool CRouterClient::ReadOnce(const PipeRef& pipe) {
  // A full buffer is doubled first, since a read with no free space could not bring the rest of a
  // long message.
  if (m_receive.Size() == m_receive.Capacity() && !m_receive.Reserve(m_receive.Capacity() * 2))
    m_receive.Clear();
  std::memset(&m_readOverlapped, 0, sizeof(m_readOverlapped));
  m_readOverlapped.hEvent = this;  // not used by ReadFileEx: carries the client to the completion
  m_readDone = false;
  // A message longer than the free part comes in pieces: the read answers "more data" at
  // once and its completion still runs.
  if (!ReadFileEx(pipe->Get(), m_receive.Data() + m_receive.Size(),
                  m_receive.Capacity() - m_receive.Size(), &m_readOverlapped, OnReadComplete) &&
      GetLastError() != ERROR_MORE_DATA)
    return false;
  // Must not be left before the completion has run, because until then the system still uses
  // m_readOverlapped and the buffer. On a stop the read is therefore cancelled and the loop sleeps
  // on until the completion reports it.
  while (!m_readDone) {
    SleepEx(kReconnectDelay, TRUE);
    if (!m_running && !m_readDone) CancelIo(pipe->Get());
    if (!m_readDone) RegisterAgainWhenDue();
  }
  // "More data" counts as success: the piece is kept and the next read appends to it.
  if (m_readError != ERROR_SUCCESS && m_readError != ERROR_MORE_DATA) return false;
  m_receive.SetSize(m_receive.Size() + m_readBytes);
  return true;
}

// One pass may hand out several messages or none. With a total of 300 and 256 bytes buffered it
// returns, and the message goes out once the other 44 are in.
void CRouterClient::DispatchBuffered() {
  while (m_running && m_receive.Size() >= kRouterHeaderSize) {
    RouterMessageHeader header;
    std::memcpy(&header, m_receive.Data(), kRouterHeaderSize);
    const uint32_t total = RouterTotalOf(header.word);
    // A total below the header size would make the body length below wrap, and a total of 0 would
    // never move the loop on.
    if (total < kRouterHeaderSize) {
      m_receive.Clear();
      return;
    }
    if (m_receive.Size() < total) return;
    // The body points into m_receive and is valid only until Consume, which is why QueueRequest
    // copies it.
    Dispatch(header, m_receive.Data() + kRouterHeaderSize, total - kRouterHeaderSize);
    m_receive.Consume(total);
  }
}

void CRouterClient::Dispatch(const RouterMessageHeader& header, const uint8_t* body,
                             uint32_t length) {
  if (!RouterHasMagic(header.word)) return;
  if (!RouterIsRequest(header.word)) {
    // Only the answer to the latest registration counts; one with an older sequence number goes to
    // DeliverReply like any other reply.
    if (RouterCommandOf(header.word) == kRouterCommandRegister && header.sequence == m_registrationSequence)
      OnRegistrationAnswer(header);
    else
      DeliverReply(header, body, length);
    return;
  }
  HandlerEntry entry = {};
  {
    // The entry is copied out, so the lock is not held while the request is queued or answered.
    CSingleLock lock(&m_handlerLock, TRUE);
    auto it = m_handlers.find(RouterCommandOf(header.word));
    if (it != m_handlers.end()) entry = it->second;
  }
  if (entry.handler)
    QueueRequest(header, body, length, entry);
  else
    ReplyHandlerNotFound(header);
}

void CRouterClient::DeliverReply(const RouterMessageHeader& header, const uint8_t* body,
                                 uint32_t length) {
  std::shared_ptr<RouterPendingRequest> late;
  {
    CSingleLock lock(&m_pendingLock, TRUE);
    auto it = m_pending.find(header.sequence);
    // Nobody waits for this number. That is normal for fire-and-forget messages, since Serve
    // answers those too.
    if (it == m_pending.end()) return;
    RouterPendingRequest& request = *it->second;
    request.StoreReply(header, body, length);
    if (request.abandoned) {
      late = it->second;
      m_pending.erase(it);
    } else {
      SetEvent(request.dataEvent.Get());
    }
  }
  // Called after the lock is released, so the callback does not hold up senders, but it does run
  // on the reader thread.
  if (late) late->InvokeCallback();
}

void CRouterClient::ReplyHandlerNotFound(const RouterMessageHeader& request) {
  NotFoundBody body = {kRouterNoHandler, sizeof(kNotFoundText), {}};
  std::memcpy(body.text, kNotFoundText, sizeof(kNotFoundText));
  // The sequence and name are taken over from the request, so that the sender can match this
  // answer to it.
  RouterMessageHeader header = request;
  header.word = RouterMakeWord(false, kRouterCommandNotFound, kRouterHeaderSize + sizeof(body));
  CIOVec message;
  if (BuildMessage(message, header.word, header.sequence, header.name, &body, sizeof(body)))
    WriteWhole(message);
}

void CRouterClient::QueueRequest(const RouterMessageHeader& header, const uint8_t* body,
                                 uint32_t length, const HandlerEntry& entry) {
  std::unique_ptr<RouterQueuedRequest> request(new (std::nothrow) RouterQueuedRequest);
  if (!request) return;
  request->header = header;
  request->body.Append(body, length);  // keeps what fitted when memory runs out
  request->handler = entry.handler;
  request->context = entry.context;
  {
    CSingleLock lock(&m_queueLock, TRUE);
    m_queue.push_back(std::move(request));
  }
  // Tries again when an earlier thread could not be created or has ended.
  if (m_liveWorkers == 0) StartWorker();
  // Released after the push, so that a woken worker finds the request in the queue.
  ReleaseSemaphore(m_semaphore.Get(), 1, nullptr);
}

void CRouterClient::StartWorker() {
  // Counted before the thread runs, so that a request arriving meanwhile starts no second one.
  InterlockedIncrement(&m_liveWorkers);
  std::unique_ptr<ZynKernelHandle> thread(
      new ZynKernelHandle(CreateThread(nullptr, 0, WorkerThread, this, 0, nullptr)));
  if (!thread->IsValid()) {
    // Taken back, so that the next queued request tries to start a worker again.
    InterlockedDecrement(&m_liveWorkers);
    return;
  }
  CSingleLock lock(&m_workerLock, TRUE);
  m_workers.push_back(std::move(thread));
}

DWORD WINAPI CRouterClient::WorkerThread(LPVOID self) {
  CRouterClient* client = static_cast<CRouterClient*>(self);
  client->WorkerLoop();
  InterlockedDecrement(&client->m_liveWorkers);
  return 0;
}

void CRouterClient::WorkerLoop() {
  while (m_running) {
    if (WaitForSingleObject(m_semaphore.Get(), kWorkerPoll) != WAIT_OBJECT_0) continue;
    std::unique_ptr<RouterQueuedRequest> request;
    {
      CSingleLock lock(&m_queueLock, TRUE);
      // Shutdown's release wakes a worker without adding a request; the loop condition then ends
      // the thread.
      if (m_queue.empty()) continue;
      request = std::move(m_queue.front());
      m_queue.pop_front();
    }
    Serve(*request);
  }
}

// Runs the handler and sends its reply, which every served request gets, even an empty one.
void CRouterClient::Serve(RouterQueuedRequest& request) {
  CIOVec reply;
  try {
    // The handler's return value is not used; only what it puts into `reply` travels back.
    request.handler(request.context, &request.header, request.body.Data(), request.body.Size(),
                    &reply);
  } catch (...) {
    // Half-written output is discarded, and the sender still gets an answer instead of waiting on.
    reply.Clear();
  }
  if (reply.Size() > kRouterMaxBody)
    reply.Clear();  // a reply the length field cannot carry goes out empty
  CIOVec message;
  const uint32_t word = RouterReplyWord(request.header.word, kRouterHeaderSize + reply.Size());
  if (BuildMessage(message, word, request.header.sequence, request.header.name, reply.Data(),
                   reply.Size()))
    WriteWhole(message);
}

// The order matters: waiting senders are released first, then the reader stops, then the workers.
// With the reader gone, nothing queues requests or connects again while the rest is taken down.
void CRouterClient::Shutdown() {
  {
    CSingleLock lock(&m_pendingLock, TRUE);
    InterlockedExchange(&m_running, 0);
    for (auto& entry : m_pending) {
      // Each waiting sender holds its own reference to the request, so clearing the map does not
      // destroy the events it waits on.
      entry.second->abandoned = true;
      SetEvent(entry.second->abortEvent.Get());
    }
    m_pending.clear();
  }
  ReleaseSemaphore(m_semaphore.Get(), 1, nullptr);
  if (PipeRef pipe = CurrentPipe())
    CancelIoEx(pipe->Get(), nullptr);  // writes waiting for a peer that does not read
  StopThread(m_reader, "WaitForSingleObject m_hReadPipeThread TIMEOUT");
  {
    CSingleLock lock(&m_workerLock, TRUE);
    for (const auto& worker : m_workers)
      StopThread(*worker, "WaitForSingleObject m_ThreadList TIMEOUT");
    m_workers.clear();
  }
  // Comes after the threads have stopped; the loop below then lets the remaining sends leave
  // before the members are destroyed.
  DropConnection();
  while (m_calls != 0) Sleep(1);
}
