#include "RouterServer.h"

#include <PeerProcess.h>
#include <RPScanner.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

constexpr DWORD kPipeBuffer = 64 * 1024;
constexpr uint32_t kFirstInputBuffer = 4 * 1024;      // grown to what a message needs
constexpr uint32_t kMostInputBuffer = 2 * kRouterMaxMessage;  // one partial message and a whole one
constexpr size_t kMaxQueuedOutput = 8 * 1024 * 1024;  // a peer that reads nothing is dropped
constexpr DWORD kRetryInstance = 100;
constexpr DWORD kHousekeeping = 250;  // how often the connections that never registered are looked at

// A pipe already has a server when an instance of it can be waited for.
bool PipeHasServer(const char* name) {
  return WaitNamedPipeA(name, 1) || GetLastError() == ERROR_SEM_TIMEOUT;
}

class RouteLock {
 public:
  explicit RouteLock(CRITICAL_SECTION& lock) : m_lock(lock) { EnterCriticalSection(&m_lock); }
  ~RouteLock() { LeaveCriticalSection(&m_lock); }

 private:
  CRITICAL_SECTION& m_lock;
};

}  // namespace

bool CRouterServer::SuiteMayRegister(DWORD processId, const std::string& name) {
  if (processId == GetCurrentProcessId()) return true;
  static const CSuitePeers programs{L"Zynvg.exe", L"ZynRidad.exe"};
  return name != kScannerHostName && programs.Accepts(processId);
}

CRouterServer::CRouterServer(const char* pipeName, RouterRegistrationCheck check, RouterLimits limits)
    : m_pipeName(pipeName),
      m_check(std::move(check)),
      m_limits(limits),
      m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_connectEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_security(CPipeSecurity::kRouterDacl) {
  InitializeCriticalSection(&m_routeLock);
}

CRouterServer::~CRouterServer() {
  if (m_thread.IsValid()) {
    SetEvent(m_stop.Get());
    WaitForSingleObject(m_thread.Get(), INFINITE);
  }
  DeleteCriticalSection(&m_routeLock);
}

bool CRouterServer::Start() {
  if (!m_stop.IsValid() || !m_connectEvent.IsValid()) return false;
  EnsureInstance();
  m_thread.Reset(CreateThread(nullptr, 0, ServeThread, this, 0, nullptr));
  return m_thread.IsValid();
}

bool CRouterServer::FindSender(uint32_t sequence, DWORD* processId) {
  RouteLock lock(m_routeLock);
  auto it = m_routes.find(sequence);
  if (it == m_routes.end()) return false;
  *processId = it->second.requesterProcessId;
  return true;
}

// The first instance is made only while nobody serves the name (a program that created it before
// the service would receive the clients meant for the router); FILE_FLAG_FIRST_PIPE_INSTANCE
// makes Windows refuse it then, and the name check covers systems that ignore the flag. An
// instance that does not carry the router's owner joined a pipe someone else created (whose
// rights it has): it is closed, and the name tried again later.
void CRouterServer::EnsureInstance() {
  if (HasInstance()) return;
  if (!m_firstMade && PipeHasServer(m_pipeName.c_str())) return;
  if (!CreateInstance() || !ArmConnect()) {
    m_instance.reset();
    return;
  }
  m_firstMade = true;
}

bool CRouterServer::CreateInstance() {
  const DWORD first = m_firstMade ? 0 : FILE_FLAG_FIRST_PIPE_INSTANCE;
  m_instance.reset(new ZynKernelHandle(CreateNamedPipeA(
      m_pipeName.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | first,
      PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
      PIPE_UNLIMITED_INSTANCES, kPipeBuffer, kPipeBuffer, 0, m_security.Attributes())));
  if (HasInstance() && !m_security.IsOwnOwner(m_instance->Get())) m_instance.reset();
  return HasInstance();
}

// Starts waiting for a client on the current instance; a client that came in between counts
// as connected at once.
bool CRouterServer::ArmConnect() {
  std::memset(&m_connectOverlapped, 0, sizeof(m_connectOverlapped));
  m_connectOverlapped.hEvent = m_connectEvent.Get();
  ResetEvent(m_connectEvent.Get());
  m_connectPending = false;
  if (ConnectNamedPipe(m_instance->Get(), &m_connectOverlapped))
    return SetEvent(m_connectEvent.Get()) != 0;
  switch (GetLastError()) {
    case ERROR_IO_PENDING:
      m_connectPending = true;
      return true;
    case ERROR_PIPE_CONNECTED:
      return SetEvent(m_connectEvent.Get()) != 0;
    default:
      return false;
  }
}

void CRouterServer::Accept() {
  DWORD unused = 0;
  const bool ok = !m_connectPending ||
                  GetOverlappedResult(m_instance->Get(), &m_connectOverlapped, &unused, FALSE);
  if (!ok || !MakeRoom()) {
    DisconnectNamedPipe(m_instance->Get());
    m_instance.reset();
    return;
  }
  std::unique_ptr<RouterConnection> connection(new RouterConnection);
  connection->server = this;
  connection->id = m_nextId++;
  connection->pipe = std::move(m_instance);
  connection->acceptedAt = GetTickCount();
  GetNamedPipeClientProcessId(connection->pipe->Get(), &connection->processId);
  connection->in.resize(kFirstInputBuffer);
  RouterConnection& added = *connection;
  m_connections.emplace(added.id, std::move(connection));
  StartRead(added);
}

size_t CRouterServer::OpenConnections() const {
  return static_cast<size_t>(std::count_if(m_connections.begin(), m_connections.end(),
                                           [](const auto& entry) { return !entry.second->closed; }));
}

bool CRouterServer::MakeRoom() {
  if (OpenConnections() < m_limits.connections) return true;
  for (auto& entry : m_connections) {  // in the order of their ids: the oldest first
    RouterConnection& connection = *entry.second;
    if (!connection.closed && connection.name.empty()) {
      Close(connection);
      return true;
    }
  }
  return false;
}

void CRouterServer::DropUnregistered() {
  const DWORD now = GetTickCount();
  for (auto& entry : m_connections) {
    RouterConnection& connection = *entry.second;
    if (!connection.closed && connection.name.empty() && now - connection.acceptedAt > m_limits.registerWithinMs)
      Close(connection);
  }
}

DWORD WINAPI CRouterServer::ServeThread(LPVOID self) {
  static_cast<CRouterServer*>(self)->Serve();
  return 0;
}

void CRouterServer::Serve() {
  for (;;) {
    const HANDLE events[2] = {m_stop.Get(), m_connectEvent.Get()};
    const DWORD wait = HasInstance() ? 2 : 1;
    const DWORD result = WaitForMultipleObjectsEx(wait, events, FALSE,
                                                  HasInstance() ? kHousekeeping : kRetryInstance, TRUE);
    if (result == WAIT_OBJECT_0) break;
    if (result == WAIT_OBJECT_0 + 1) Accept();
    DropUnregistered();
    EnsureInstance();
    ReapClosed();
  }
  CloseAll();
}

void CRouterServer::CloseAll() {
  if (HasInstance()) {
    CancelIo(m_instance->Get());
    m_instance.reset();
  }
  for (auto& entry : m_connections) Close(*entry.second);
  while (!m_connections.empty()) {
    SleepEx(10, TRUE);
    ReapClosed();
  }
}

void CRouterServer::StartRead(RouterConnection& connection) {
  if (connection.inUsed == connection.in.size()) {
    // A message longer than what is buffered: the buffer grows to hold it, never beyond what
    // the length field allows.
    if (connection.in.size() >= kMostInputBuffer) {
      Close(connection);
      return;
    }
    connection.in.resize(std::min<size_t>(connection.in.size() * 2, kMostInputBuffer));
  }
  std::memset(&connection.readOverlapped, 0, sizeof(connection.readOverlapped));
  connection.readOverlapped.hEvent = &connection;
  // A message longer than the free part comes in pieces: the read may answer "more data" at
  // once, and its completion still runs.
  if (!ReadFileEx(connection.pipe->Get(), connection.in.data() + connection.inUsed,
                  static_cast<DWORD>(connection.in.size() - connection.inUsed),
                  &connection.readOverlapped, OnRead) &&
      GetLastError() != ERROR_MORE_DATA) {
    Close(connection);
    return;
  }
  ++connection.pendingIo;
}

VOID CALLBACK CRouterServer::OnRead(DWORD error, DWORD bytes, LPOVERLAPPED overlapped) {
  RouterConnection& connection = *static_cast<RouterConnection*>(overlapped->hEvent);
  --connection.pendingIo;
  if (connection.closed) return;
  if (error != ERROR_SUCCESS && error != ERROR_MORE_DATA) {
    connection.server->Close(connection);
    return;
  }
  connection.inUsed += bytes;
  connection.server->ProcessInput(connection);
  if (!connection.closed) connection.server->StartRead(connection);
}

void CRouterServer::ProcessInput(RouterConnection& connection) {
  uint32_t offset = 0;
  while (!connection.closed && connection.inUsed - offset >= kRouterHeaderSize) {
    RouterMessageHeader header;
    std::memcpy(&header, connection.in.data() + offset, kRouterHeaderSize);
    const uint32_t total = RouterTotalOf(header.word);
    if (total < kRouterHeaderSize) {
      offset = connection.inUsed;  // a broken frame: drop what is buffered
      break;
    }
    if (connection.inUsed - offset < total) break;
    Deliver(connection, connection.in.data() + offset, total);
    offset += total;
  }
  std::memmove(connection.in.data(), connection.in.data() + offset, connection.inUsed - offset);
  connection.inUsed -= offset;
}

void CRouterServer::Deliver(RouterConnection& from, const uint8_t* message, uint32_t total) {
  RouterMessageHeader header;
  std::memcpy(&header, message, kRouterHeaderSize);
  if (!RouterHasMagic(header.word)) return;
  const uint8_t* body = message + kRouterHeaderSize;
  const uint32_t length = total - kRouterHeaderSize;
  if (!RouterIsRequest(header.word))
    ReturnReply(from, header, message, total);
  else if (RouterCommandOf(header.word) == kRouterCommandRegister && header.name[0] == 0)
    Register(from, header, body, length);
  else
    Forward(from, header, message, total);
}

// Command 1 to the empty name: the body holds the sender's name and its NUL within 16 bytes. A
// name held by another live connection, or one the check refuses the sender, is not given; the
// reply names what the connection holds now (nothing when it was refused).
void CRouterServer::Register(RouterConnection& connection, const RouterMessageHeader& header,
                             const uint8_t* body, uint32_t length) {
  const uint32_t field = length < kRouterNameSize ? length : kRouterNameSize;
  const void* nul = std::memchr(body, 0, field);
  std::string name;
  if (nul && nul != body) name.assign(reinterpret_cast<const char*>(body), static_cast<const uint8_t*>(nul) - body);
  const auto holder = m_names.find(name);
  const bool heldByOther = holder != m_names.end() && holder->second != connection.id && Find(holder->second);
  const bool granted = !name.empty() && !heldByOther && m_check && m_check(connection.processId, name);
  if (granted) {
    if (!connection.name.empty() && connection.name != name) m_names.erase(connection.name);
    m_names[name] = connection.id;
    connection.name = name;
  }
  SendHeaderOnly(connection, kRouterCommandRegister, header.sequence, granted ? name.c_str() : "");
}

void CRouterServer::Forward(RouterConnection& from, const RouterMessageHeader& header,
                            const uint8_t* message, uint32_t total) {
  const std::string target(header.name, RouterNameLength(header.name));
  auto named = m_names.find(target);
  RouterConnection* to = named != m_names.end() ? Find(named->second) : nullptr;
  if (!to) {
    SendUndelivered(from.id, RouterCommandOf(header.word), header.sequence);
    return;
  }
  const uint32_t sequence = NextSequence();
  {
    RouteLock lock(m_routeLock);
    m_routes[sequence] =
        Route{to->id, from.id, header.sequence, RouterCommandOf(header.word), from.processId};
  }
  std::vector<uint8_t> copy(message, message + total);
  std::memcpy(copy.data() + offsetof(RouterMessageHeader, sequence), &sequence, sizeof(sequence));
  Queue(*to, std::move(copy));
}

// A reply goes back to the requester under the sequence it sent, named after the endpoint that
// answered.
void CRouterServer::ReturnReply(RouterConnection& from, const RouterMessageHeader& header,
                                const uint8_t* message, uint32_t total) {
  Route route;
  {
    RouteLock lock(m_routeLock);
    auto it = m_routes.find(header.sequence);
    if (it == m_routes.end() || it->second.target != from.id) return;
    route = it->second;
    m_routes.erase(it);
  }
  RouterConnection* requester = Find(route.requester);
  if (!requester) return;
  std::vector<uint8_t> copy(message, message + total);
  RouterMessageHeader* reply = reinterpret_cast<RouterMessageHeader*>(copy.data());
  reply->sequence = route.sequence;
  RouterSetName(reply->name, from.name.c_str());
  Queue(*requester, std::move(copy));
}

// The reply for a request whose target is not connected: its command and sequence, no name.
void CRouterServer::SendUndelivered(uint32_t requester, uint32_t command, uint32_t sequence) {
  if (RouterConnection* to = Find(requester)) SendHeaderOnly(*to, command, sequence, "");
}

void CRouterServer::SendHeaderOnly(RouterConnection& to, uint32_t command, uint32_t sequence, const char* name) {
  RouterMessageHeader reply = {};
  reply.word = RouterMakeWord(false, command, kRouterHeaderSize);
  reply.sequence = sequence;
  RouterSetName(reply.name, name);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&reply);
  Queue(to, std::vector<uint8_t>(bytes, bytes + kRouterHeaderSize));
}

void CRouterServer::Queue(RouterConnection& connection, std::vector<uint8_t> message) {
  if (connection.closed) return;
  connection.outBytes += message.size();
  connection.out.push_back(std::move(message));
  if (connection.outBytes > kMaxQueuedOutput) {
    Close(connection);
    return;
  }
  if (!connection.writing) StartWrite(connection);
}

void CRouterServer::StartWrite(RouterConnection& connection) {
  if (connection.out.empty() || connection.closed) return;
  std::memset(&connection.writeOverlapped, 0, sizeof(connection.writeOverlapped));
  connection.writeOverlapped.hEvent = &connection;
  const std::vector<uint8_t>& front = connection.out.front();
  if (!WriteFileEx(connection.pipe->Get(), front.data(), static_cast<DWORD>(front.size()),
                   &connection.writeOverlapped, OnWrite)) {
    Close(connection);
    return;
  }
  connection.writing = true;
  ++connection.pendingIo;
}

VOID CALLBACK CRouterServer::OnWrite(DWORD error, DWORD bytes, LPOVERLAPPED overlapped) {
  RouterConnection& connection = *static_cast<RouterConnection*>(overlapped->hEvent);
  --connection.pendingIo;
  connection.writing = false;
  if (connection.closed) return;
  if (error != ERROR_SUCCESS) {
    connection.server->Close(connection);
    return;
  }
  connection.outBytes -= connection.out.front().size();
  connection.out.pop_front();
  connection.server->StartWrite(connection);
}

// A dropped connection loses its name; the requests it was to answer come back undelivered,
// and the replies still owed to it are forgotten.
void CRouterServer::Close(RouterConnection& connection) {
  if (connection.closed) return;
  connection.closed = true;
  CancelIo(connection.pipe->Get());
  auto named = m_names.find(connection.name);
  if (named != m_names.end() && named->second == connection.id) m_names.erase(named);
  std::vector<Route> undelivered;
  {
    RouteLock lock(m_routeLock);
    for (auto it = m_routes.begin(); it != m_routes.end();) {
      if (it->second.target == connection.id && it->second.requester != connection.id)
        undelivered.push_back(it->second);
      if (it->second.target == connection.id || it->second.requester == connection.id)
        it = m_routes.erase(it);
      else
        ++it;
    }
  }
  for (const Route& route : undelivered)
    SendUndelivered(route.requester, route.command, route.sequence);
}

void CRouterServer::ReapClosed() {
  for (auto it = m_connections.begin(); it != m_connections.end();) {
    if (it->second->closed && it->second->pendingIo == 0)
      it = m_connections.erase(it);
    else
      ++it;
  }
}

RouterConnection* CRouterServer::Find(uint32_t id) {
  auto it = m_connections.find(id);
  return it != m_connections.end() && !it->second->closed ? it->second.get() : nullptr;
}

uint32_t CRouterServer::NextSequence() {
  RouteLock lock(m_routeLock);
  do m_sequence = (m_sequence + 1) & 0x7FFFFFFF;
  while (m_routes.count(m_sequence));
  return m_sequence;
}
