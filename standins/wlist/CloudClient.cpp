/*
 * Turns a server URL into host, port and path, and makes one HTTP POST whose answer body goes back
 * to the caller. PostToCloud starts Winsock and runs Connect, SendAll and ReceiveAll on one
 * Connection, in that order, stopping at the first result other than kAnswered. These steps try
 * the socket call first and turn to Wait only when it would block. Wait gathers network events in
 * m_pending, which the steps share, while it watches the cancel event and one common deadline.
 * TakeAnswerBody then cuts the body out of the collected text.
 */
#include "CloudClient.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <cstring>

namespace {

// WSAStartup calls are counted, so a successful start is matched by one WSACleanup and a failed
// one by none.
class WinsockSession {
 public:
  WinsockSession() {
    WSADATA data;
    m_ok = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockSession() {
    if (m_ok) WSACleanup();
  }
  bool ok() const { return m_ok; }

 private:
  bool m_ok;
};

// One connection: a socket whose network events signal an event, and the exchange's deadline.
class Connection {
 public:
  Connection(HANDLE cancel, DWORD timeoutMs)
      : m_cancel(cancel), m_deadline(GetTickCount() + timeoutMs) {}
  ~Connection() {
    if (m_socket != INVALID_SOCKET) closesocket(m_socket);
    if (m_event != WSA_INVALID_EVENT) WSACloseEvent(m_event);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  CloudResult Connect(const CloudServer& server);
  CloudResult SendAll(const std::string& data);
  CloudResult ReceiveAll(size_t maxBytes, std::string& data);

 private:
  // Waits until one of the events happened on the socket; kAnswered when it did.
  CloudResult Wait(long events);

  // Borrowed from the caller and not closed here. It must be a valid handle, or the wait fails and
  // ends as kUnreachable.
  HANDLE m_cancel;
  DWORD m_deadline;
  SOCKET m_socket = INVALID_SOCKET;
  WSAEVENT m_event = WSA_INVALID_EVENT;
  long m_pending = 0;  // events seen but not used yet
};

CloudResult Connection::Wait(long events) {
  while ((m_pending & events) == 0) {
    const DWORD now = GetTickCount();
    // The unsigned difference read as a signed number survives the wrap of GetTickCount: with the
    // deadline at 0x10 and now at 0xFFFFFFF0, 32 ms are left.
    const LONG left = static_cast<LONG>(m_deadline - now);
    if (left <= 0) return CloudResult::kTimedOut;
    // The lowest signalled index is the one reported, so a cancel wins over socket events that
    // arrive together with it.
    HANDLE handles[2] = {m_cancel, m_event};
    const DWORD waited = WaitForMultipleObjects(2, handles, FALSE, static_cast<DWORD>(left));
    if (waited == WAIT_OBJECT_0) return CloudResult::kCancelled;
    if (waited == WAIT_TIMEOUT) return CloudResult::kTimedOut;
    if (waited != WAIT_OBJECT_0 + 1) return CloudResult::kUnreachable;
    WSANETWORKEVENTS happened{};
    // Fetches the recorded events and resets m_event in one step, so that the next wait sleeps
    // until something new happens.
    if (WSAEnumNetworkEvents(m_socket, m_event, &happened) != 0) return CloudResult::kUnreachable;
    if ((happened.lNetworkEvents & FD_CONNECT) && happened.iErrorCode[FD_CONNECT_BIT] != 0)
      return CloudResult::kUnreachable;
    m_pending |= happened.lNetworkEvents;
  }
  // ReceiveAll still needs the FD_CLOSE bit after it has read the remaining data, because Winsock
  // does not report the close a second time.
  m_pending &= ~(events & ~FD_CLOSE);  // a close stays seen
  return CloudResult::kAnswered;
}

CloudResult Connection::Connect(const CloudServer& server) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* addresses = nullptr;
  if (getaddrinfo(server.host.c_str(), server.port.c_str(), &hints, &addresses) != 0)
    return CloudResult::kUnreachable;
  m_socket = socket(addresses->ai_family, addresses->ai_socktype, addresses->ai_protocol);
  m_event = WSACreateEvent();
  CloudResult result = CloudResult::kUnreachable;
  // WSAEventSelect also makes the socket non-blocking, so connect normally returns at once with
  // WSAEWOULDBLOCK and its outcome arrives as FD_CONNECT.
  if (m_socket != INVALID_SOCKET && m_event != WSA_INVALID_EVENT &&
      WSAEventSelect(m_socket, m_event, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE) == 0) {
    if (connect(m_socket, addresses->ai_addr, static_cast<int>(addresses->ai_addrlen)) == 0)
      result = CloudResult::kAnswered;
    else if (WSAGetLastError() == WSAEWOULDBLOCK)
      result = Wait(FD_CONNECT);
  }
  freeaddrinfo(addresses);
  return result;
}

CloudResult Connection::SendAll(const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    const int chunk = static_cast<int>(data.size() - sent > 65536 ? 65536 : data.size() - sent);
    const int done = send(m_socket, data.data() + sent, chunk, 0);
    if (done > 0) {
      sent += static_cast<size_t>(done);
      continue;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) return CloudResult::kUnreachable;
    // An FD_WRITE seen before this send is out of date. Left set, it would make Wait return at
    // once and the loop spin.
    m_pending &= ~FD_WRITE;
    const CloudResult waited = Wait(FD_WRITE | FD_CLOSE);
    if (waited != CloudResult::kAnswered) return waited;
    if (m_pending & FD_CLOSE) return CloudResult::kUnreachable;
  }
  return CloudResult::kAnswered;
}

CloudResult Connection::ReceiveAll(size_t maxBytes, std::string& data) {
  char buffer[8192];
  for (;;) {
    const int got = recv(m_socket, buffer, sizeof(buffer), 0);
    if (got == 0) return CloudResult::kAnswered;
    if (got > 0) {
      if (data.size() + static_cast<size_t>(got) > maxBytes) return CloudResult::kRefused;
      data.append(buffer, static_cast<size_t>(got));
      continue;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) return CloudResult::kUnreachable;
    if (m_pending & FD_CLOSE) return CloudResult::kAnswered;
    m_pending &= ~FD_READ;
    const CloudResult waited = Wait(FD_READ | FD_CLOSE);
    if (waited != CloudResult::kAnswered) return waited;
  }
}

// The body of a "200" answer; false for any other status or a malformed answer.
bool TakeAnswerBody(const std::string& response, std::string& body) {
  if (response.compare(0, 5, "HTTP/") != 0) return false;
  const size_t space = response.find(' ');
  if (space == std::string::npos || response.compare(space + 1, 3, "200") != 0) return false;
  const size_t end = response.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  body = response.substr(end + 4);
  // Content-Length, when the server gave one, ends the body.
  const std::string headers = response.substr(0, end);
  // Each line break found here starts a header line. Two characters for the break and 15 for the
  // name put the number at offset 17, and strtoul skips the blank before it.
  for (size_t at = headers.find("\r\n"); at != std::string::npos; at = headers.find("\r\n", at + 2)) {
    if (_strnicmp(headers.c_str() + at + 2, "Content-Length:", 15) != 0) continue;
    const unsigned long length = std::strtoul(headers.c_str() + at + 17, nullptr, 10);
    // A body shorter than promised was cut off on the way. A longer one is trimmed: a length of 5
    // turns "hello\n" into "hello".
    if (length > body.size()) return false;
    body.resize(length);
  }
  return true;
}

}  // namespace

// Behind the scheme, "host:8080/ask" gives the host "host", the port "8080" and the path "/ask".
// Without a colon the port is left as it was, so the default of 80 holds only for a fresh
// CloudServer. After a false, path and port may already have changed.
bool ParseServerUrl(const std::wstring& url, CloudServer& server) {
  const std::wstring scheme = L"http://";
  if (url.size() <= scheme.size() || _wcsnicmp(url.c_str(), scheme.c_str(), scheme.size()) != 0)
    return false;
  std::string rest;
  for (size_t i = scheme.size(); i < url.size(); ++i) {
    // Host and path are copied into the request head as they are, where a blank or a line break
    // would split it.
    if (url[i] <= L' ' || url[i] > L'~') return false;  // host names and paths in ASCII only
    rest += static_cast<char>(url[i]);
  }
  const size_t slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  server.path = slash == std::string::npos ? "/" : rest.substr(slash);
  const size_t colon = authority.find(':');
  if (colon != std::string::npos) {
    server.port = authority.substr(colon + 1);
    authority.resize(colon);
    if (server.port.empty() || server.port.find_first_not_of("0123456789") != std::string::npos)
      return false;
  }
  server.host = authority;
  return !server.host.empty();
}

CloudResult PostToCloud(const CloudServer& server, const std::string& body, DWORD timeoutMs,
                        HANDLE cancel, size_t maxAnswer, std::string& answer) {
  // Declared before the connection and so destroyed after it: the socket must be closed while
  // Winsock is still started.
  WinsockSession session;
  if (!session.ok()) return CloudResult::kUnreachable;
  Connection connection(cancel, timeoutMs);
  CloudResult result = connection.Connect(server);
  if (result != CloudResult::kAnswered) return result;
  // HTTP/1.0, so that the server neither keeps the connection nor sends chunks.
  const std::string request = "POST " + server.path + " HTTP/1.0\r\nHost: " + server.host + ":" +
                              server.port + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
  result = connection.SendAll(request);
  if (result != CloudResult::kAnswered) return result;
  std::string response;
  // The limit counts the whole response, so 4096 bytes are added for the status line and the
  // headers.
  result = connection.ReceiveAll(maxAnswer + 4096, response);
  if (result != CloudResult::kAnswered) return result;
  return TakeAnswerBody(response, answer) ? CloudResult::kAnswered : CloudResult::kRefused;
}
