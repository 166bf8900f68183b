/*
 * Moves length-prefixed messages one way through a named pipe, with a queue between the caller's
 * thread and the end's own thread. On a server end Send fills the queue and RunWriter creates an
 * instance, waits for an accepted reader and writes; on a client end RunReader opens the pipe and
 * fills the queue that Receive empties. The thread starts with the first Send or Receive, not in
 * the constructor. Close first clears m_bRunning, then sets m_stop, which the thread's pauses and
 * overlapped waits watch.
 */
#include "PipeChannel.h"

#include <process.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>

namespace {

const DWORD kPollMs = 50;
const DWORD kCloseWaitMs = 500;
const DWORD kBufferSize = 2048;
const DWORD kDefaultTimeoutMs = 5000;

// One overlapped operation with its own completion event.
struct PipeIo {
  PipeIo() : event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) { overlapped.hEvent = event.Get(); }
  OVERLAPPED overlapped = {};
  ZynKernelHandle event;
};

void OutputToDebugger(const wchar_t* line) { OutputDebugStringW(line); }

}  // namespace

CPipeChannel::CPipeChannel(LPCWSTR name, BOOL server, const CSuitePeers& peers,
                           DWORD maxMessage, PipeChannelLog log)
    : m_bServer(server),
      m_bRunning(TRUE),
      m_security(server ? new CPipeSecurity(CPipeSecurity::kOnAccessDacl) : nullptr),
      m_peers(peers),
      m_maxMessage(maxMessage),
      m_log(log != nullptr ? log : OutputToDebugger),
      m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  _snwprintf(m_szPipeName, 255, L"\\\\.\\pipe\\Zyn%s", name);
  // _snwprintf writes no terminator when the text fills all 255 characters.
  m_szPipeName[255] = 0;
}

CPipeChannel::~CPipeChannel() {
  if (m_bRunning)
    Close();
}

DWORD CPipeChannel::Send(const void* data, DWORD length) {
  if (data == nullptr || length == 0)
    return 0;
  try {
    Message message(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + length);
    CSingleLock lock(&m_lock, TRUE);
    if (!m_bRunning || !StartThread())
      return 0;
    // With 1024 messages waiting, the new one pushes out the oldest: the queue stays at 1024 and
    // m_dropped rises by one for ReportDropped.
    if (m_queue.size() >= kMaxQueued) {
      m_queue.pop_front();
      ++m_dropped;
    }
    m_queue.push_back(std::move(message));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return length;
}

DWORD CPipeChannel::Receive(void* buffer, DWORD size) {
  {
    CSingleLock lock(&m_lock, TRUE);
    if (!m_bRunning)
      return 0;
    if (!m_thread.IsValid()) {
      StartThread();
      return 0;
    }
  }
  Message message;
  if (buffer == nullptr || size == 0 || !TakeFront(message))
    return 0;
  // TakeFront has already removed the message, so what does not fit is lost: 100 bytes read into a
  // buffer of 40 return 40, and the next call starts with the next message.
  const DWORD count = std::min<DWORD>(size, static_cast<DWORD>(message.size()));
  memcpy(buffer, message.data(), count);
  return count;
}

void CPipeChannel::Close() {
  HANDLE thread = nullptr;
  {
    CSingleLock lock(&m_lock, TRUE);
    // Cleared under the lock that Send and Receive hold while they test it, so neither can start a
    // thread after the handle is read here.
    m_bRunning = FALSE;
    thread = m_thread.Get();
  }
  SetEvent(m_stop.Get());
  if (thread != nullptr && WaitForSingleObject(thread, kCloseWaitMs) == WAIT_TIMEOUT)
    TerminateThread(thread, 0);
  // The thread has ended: what it held is ours now.
  if (m_pipe.IsValid() && m_bServer)
    DisconnectNamedPipe(m_pipe.Get());
  m_pipe.Reset();
}

// Under m_lock.
bool CPipeChannel::StartThread() {
  if (!m_thread.IsValid())
    m_thread.Reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ThreadMain, this, 0, nullptr)));
  return m_thread.IsValid();
}

unsigned __stdcall CPipeChannel::ThreadMain(void* self) {
  CPipeChannel* channel = static_cast<CPipeChannel*>(self);
  if (channel->m_bServer)
    channel->RunWriter();
  else
    channel->RunReader();
  return 0;
}

bool CPipeChannel::WaitForStop(DWORD ms) const {
  return WaitForSingleObject(m_stop.Get(), ms) == WAIT_OBJECT_0;
}

bool CPipeChannel::Complete(OVERLAPPED& overlapped, DWORD* transferred) const {
  // The operation's event comes first because the wait reports the lowest signalled index: an
  // operation that has finished still counts when m_stop is set too.
  const HANDLE events[] = {overlapped.hEvent, m_stop.Get()};
  if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
    // CancelIo reaches just the calling thread's operations, and this is the thread that started
    // them. The blocking call after it keeps the caller's OVERLAPPED, a local variable, alive
    // until the system has finished with it.
    CancelIo(m_pipe.Get());
    GetOverlappedResult(m_pipe.Get(), &overlapped, transferred, TRUE);
    return false;
  }
  return GetOverlappedResult(m_pipe.Get(), &overlapped, transferred, FALSE) != FALSE;
}

bool CPipeChannel::CreateInstance() {
  m_pipe.Reset(CreateNamedPipeW(
      m_szPipeName, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
      PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES,
      kBufferSize, kBufferSize, kDefaultTimeoutMs, m_security->Attributes()));
  if (!m_pipe.IsValid())
    return false;
  if (m_security->IsOwnOwner(m_pipe.Get()))
    return true;
  // Another process created the name first and set the rights of every instance: this one is
  // not ours to talk on.
  m_pipe.Reset();
  Log(CString(m_szPipeName) + L" is held by another owner; its instance is closed unused");
  return false;
}

void CPipeChannel::ReportDropped() {
  size_t dropped = 0;
  {
    CSingleLock lock(&m_lock, TRUE);
    // Taking the count and zeroing it is one step under the lock; the logging happens after it is
    // released, so a slow log does not hold up Send.
    std::swap(dropped, m_dropped);
  }
  if (dropped == 0)
    return;
  CString line;
  line.Format(L"%s: %u messages dropped, the queue was full", m_szPipeName, static_cast<unsigned>(dropped));
  Log(line);
}

void CPipeChannel::Log(const CString& line) const { m_log(line); }

bool CPipeChannel::AwaitReader() {
  PipeIo io;
  DWORD unused = 0;
  // ERROR_PIPE_CONNECTED means a client came in between the creation of the instance and this
  // call, which is a success; ERROR_IO_PENDING means nobody is there yet.
  const bool connected = ConnectNamedPipe(m_pipe.Get(), &io.overlapped) ||
                         GetLastError() == ERROR_PIPE_CONNECTED ||
                         (GetLastError() == ERROR_IO_PENDING &&
                          Complete(io.overlapped, &unused));
  // On a stop the instance stays in m_pipe, and Close disconnects it.
  if (!m_bRunning)
    return false;
  if (connected && m_peers.AcceptsPipePeer(m_pipe.Get(), true))
    return true;
  DisconnectNamedPipe(m_pipe.Get());
  m_pipe.Reset();
  WaitForStop(kPollMs);
  return false;
}

bool CPipeChannel::WriteAll(const void* data, DWORD length) const {
  PipeIo io;
  DWORD written = 0;
  const bool done = WriteFile(m_pipe.Get(), data, length, nullptr, &io.overlapped) ||
                    GetLastError() == ERROR_IO_PENDING;
  return done && Complete(io.overlapped, &written) && written == length;
}

void CPipeChannel::RunWriter() {
  while (m_bRunning) {
    ReportDropped();
    // A valid m_pipe here means an accepted reader is connected, since AwaitReader drops the
    // instance of a refused one.
    if (!m_pipe.IsValid()) {
      if (!CreateInstance()) {
        WaitForStop(kCreateRetryMs);
        continue;
      }
      if (!AwaitReader())
        continue;
    }
    Message message;
    if (!TakeFront(message)) {
      WaitForStop(kPollMs);
      continue;
    }
    const DWORD length = static_cast<DWORD>(message.size());
    // A 10-byte message goes out as a 4-byte length holding 10, then the 10 bytes. If either write
    // fails, both are repeated on a new instance, so each connection begins with a length.
    if (WriteAll(&length, sizeof length) && WriteAll(message.data(), length))
      continue;
    // The reader went away: the message waits for the next one, first in line.
    PutBackFront(std::move(message));
    DisconnectNamedPipe(m_pipe.Get());
    m_pipe.Reset();
  }
}

bool CPipeChannel::OpenPipe() {
  // The server may identify this end but never act as it.
  m_pipe.Reset(CreateFileW(m_szPipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
  if (m_pipe.IsValid() && !m_peers.AcceptsPipePeer(m_pipe.Get(), false))
    m_pipe.Reset();
  return m_pipe.IsValid();
}

bool CPipeChannel::ReadAll(void* data, DWORD length) const {
  BYTE* next = static_cast<BYTE*>(data);
  while (length > 0) {
    PipeIo io;
    DWORD read = 0;
    const bool started = ReadFile(m_pipe.Get(), next, length, nullptr, &io.overlapped) ||
                         GetLastError() == ERROR_IO_PENDING;
    // A read of zero bytes counts as a failure; otherwise the loop would make no progress.
    if (!started || !Complete(io.overlapped, &read) || read == 0)
      return false;
    next += read;
    length -= read;
  }
  return true;
}

bool CPipeChannel::ReadMessage() {
  DWORD length = 0;
  // The length is checked before it sizes the buffer. With a limit of 4096, a prefix of 5000
  // returns false, and RunReader closes the pipe rather than read on from the middle of a message.
  if (!ReadAll(&length, sizeof length) || length == 0 || length > m_maxMessage)
    return false;
  try {
    Message message(length);
    if (!ReadAll(message.data(), length))
      return false;
    CSingleLock lock(&m_lock, TRUE);
    m_queue.push_back(std::move(message));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void CPipeChannel::RunReader() {
  bool mustWait = true;
  while (m_bRunning) {
    // This asks for a free instance, which need not exist while this end is connected, so it is
    // skipped after a successful read. When the name does not exist the call returns at once,
    // hence the pause.
    if (mustWait && !WaitNamedPipeW(m_szPipeName, 1)) {
      WaitForStop(kPollMs);
      continue;
    }
    if (!m_pipe.IsValid() && !OpenPipe()) {
      WaitForStop(kPollMs);
      continue;
    }
    mustWait = false;
    if (!ReadMessage()) {
      m_pipe.Reset();
      mustWait = true;
    }
  }
}

bool CPipeChannel::TakeFront(Message& message) {
  CSingleLock lock(&m_lock, TRUE);
  if (m_queue.empty())
    return false;
  message = std::move(m_queue.front());
  m_queue.pop_front();
  return true;
}

void CPipeChannel::PutBackFront(Message&& message) {
  CSingleLock lock(&m_lock, TRUE);
  m_queue.push_front(std::move(message));
}
