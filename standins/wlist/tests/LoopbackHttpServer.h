// An HTTP server on 127.0.0.1 for tests: answers each POST with what the handler makes of its
// body, and can hold its answers until released, to keep a client waiting.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ZynHandle.h"

// Listens on a free loopback port and serves one client at a time from a single background thread.
// Serve polls the listener and hands each connection to Answer, which reads a whole request,
// records its body, signals Received and then waits for m_released before it runs the handler.
// Tests read the recorded bodies through Bodies, under the lock the serving thread also takes. The
// thread starts in the constructor's body, after all members exist, and the destructor joins it
// before any of them goes.
class LoopbackHttpServer {
 public:
  using Handler = std::function<std::string(const std::string& body)>;

  explicit LoopbackHttpServer(Handler handler) : m_handler(std::move(handler)) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    m_port = BindLoopback(m_listener);
    listen(m_listener, 8);
    m_thread = std::thread([this] { Serve(); });
  }

  ~LoopbackHttpServer() {
    // The stop flag is set before Release, so that an answer still held wakes, sees the flag and
    // returns without calling the handler.
    m_stop = true;
    Release();
    m_thread.join();
    closesocket(m_listener);
    WSACleanup();
  }

  // Binds the socket to a free port of 127.0.0.1; the port.
  static unsigned short BindLoopback(SOCKET socket) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // The port was left at zero, which asks the system to choose one; getsockname reads back its
    // choice.
    int size = sizeof(address);
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
  }

  std::wstring Url(const wchar_t* path = L"/wlist/query") const {
    return L"http://127.0.0.1:" + std::to_wstring(m_port) + path;
  }

  // Answers wait until Release; Received() is set once a request has come in.
  void Hold() { ResetEvent(m_released.Get()); }
  void Release() { SetEvent(m_released.Get()); }
  HANDLE Received() const { return m_received.Get(); }

  std::vector<std::string> Bodies() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bodies;
  }

 private:
  void Serve() {
    while (!m_stop) {
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(m_listener, &readable);
      // The 50 ms limit brings the loop back to m_stop even when no client connects.
      timeval wait = {0, 50 * 1000};
      if (select(0, &readable, nullptr, nullptr, &wait) != 1) continue;
      SOCKET client = accept(m_listener, nullptr, nullptr);
      if (client == INVALID_SOCKET) continue;
      Answer(client);
      closesocket(client);
    }
  }

  void Answer(SOCKET client) {
    std::string request;
    char buffer[4096];
    size_t headerEnd = std::string::npos, length = 0;
    // TCP may deliver the request in pieces. With the blank line found at 60 and a length of 33,
    // reading goes on until 97 bytes are there; the first test keeps npos out of the sum.
    while (headerEnd == std::string::npos || request.size() < headerEnd + 4 + length) {
      const int got = recv(client, buffer, sizeof(buffer), 0);
      if (got <= 0) return;
      request.append(buffer, got);
      headerEnd = request.find("\r\n\r\n");
      const size_t at = request.find("Content-Length: ");
      if (at != std::string::npos) length = std::stoul(request.substr(at + 16));
    }
    const std::string body = request.substr(headerEnd + 4, length);
    {
      std::lock_guard<std::mutex> lock(m_lock);
      // Recorded before Received is signalled, so that a test woken by the event finds the body in
      // Bodies.
      m_bodies.push_back(body);
    }
    SetEvent(m_received.Get());
    WaitForSingleObject(m_released.Get(), INFINITE);
    if (m_stop) return;
    const std::string answer = m_handler(body);
    const std::string response = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                 std::to_string(answer.size()) + "\r\n\r\n" + answer;
    send(client, response.data(), static_cast<int>(response.size()), 0);
  }

  Handler m_handler;
  SOCKET m_listener;
  unsigned short m_port = 0;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  // Starts signalled and is reset by hand, so answers pass at once until Hold is called.
  ZynKernelHandle m_released{CreateEventW(nullptr, TRUE, TRUE, nullptr)};
  ZynKernelHandle m_received{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::mutex m_lock;
  std::vector<std::string> m_bodies;
};
