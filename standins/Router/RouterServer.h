#pragma once
// The router behind Communicator: one thread serves every connection of the pipe with
// asynchronous reads and writes (completion routines on its alertable waits), so no
// connection's slow peer holds up another's messages.
//
// What a local program may do to it is bounded: a name belongs to the live connection that
// registered it first, and only to a program the registration check accepts; the connections are
// bounded (RouterLimits), and a connection's buffer grows only as far as its messages need.
#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PipeSecurity.h"
#include "RouterMessage.h"
#include "ZynHandle.h"

class CRouterServer;

// Whether the process may register the name.
using RouterRegistrationCheck = std::function<bool(DWORD processId, const std::string& name)>;

// How much the router serves: at most `connections` at once (a new one pushes out the oldest
// that never registered), and a connection that has not registered within `registerWithinMs` is
// dropped.
struct RouterLimits {
  size_t connections = 64;
  DWORD registerWithinMs = 5000;
};

// One client of the pipe.
struct RouterConnection {
  CRouterServer* server = nullptr;
  uint32_t id = 0;
  std::unique_ptr<ZynKernelHandle> pipe;
  DWORD processId = 0;
  DWORD acceptedAt = 0;  // tick count
  std::string name;  // the registered endpoint name, empty until registered
  OVERLAPPED readOverlapped = {};
  OVERLAPPED writeOverlapped = {};
  std::vector<uint8_t> in;
  uint32_t inUsed = 0;
  std::deque<std::vector<uint8_t>> out;
  size_t outBytes = 0;
  bool writing = false;
  int pendingIo = 0;
  bool closed = false;
};

class CRouterServer {
 public:
  CRouterServer(const char* pipeName, RouterRegistrationCheck check, RouterLimits limits = RouterLimits());
  ~CRouterServer();
  CRouterServer(const CRouterServer&) = delete;
  CRouterServer& operator=(const CRouterServer&) = delete;

  // Starts the serving thread, which creates the pipe's first instance as soon as no other
  // server holds the name; false when the thread cannot start.
  bool Start();
  bool FindSender(uint32_t sequence, DWORD* processId);

  // The suite's rule: the service's own process may register any name, the program folder's
  // Zynvg.exe and ZynRidad.exe any name but the host's.
  static bool SuiteMayRegister(DWORD processId, const std::string& name);

 private:
  // A request on its way: who asked, under which sequence, and who must answer.
  struct Route {
    uint32_t target;
    uint32_t requester;
    uint32_t sequence;
    uint32_t command;
    DWORD requesterProcessId;
  };

  bool CreateInstance();
  bool HasInstance() const { return m_instance && m_instance->IsValid(); }
  // Makes the next instance to wait on, unless one waits already; the first one only while no
  // other server holds the name.
  void EnsureInstance();
  bool ArmConnect();
  void Accept();
  // Room for one more connection: the oldest that has not registered goes; false when every
  // connection holds a name.
  bool MakeRoom();
  void DropUnregistered();
  static DWORD WINAPI ServeThread(LPVOID self);
  void Serve();
  void CloseAll();

  void StartRead(RouterConnection& connection);
  static VOID CALLBACK OnRead(DWORD error, DWORD bytes, LPOVERLAPPED overlapped);
  static VOID CALLBACK OnWrite(DWORD error, DWORD bytes, LPOVERLAPPED overlapped);
  void ProcessInput(RouterConnection& connection);
  void Deliver(RouterConnection& from, const uint8_t* message, uint32_t total);
  void Register(RouterConnection& connection, const RouterMessageHeader& header, const uint8_t* body,
                uint32_t length);
  void Forward(RouterConnection& from, const RouterMessageHeader& header, const uint8_t* message,
               uint32_t total);
  void ReturnReply(RouterConnection& from, const RouterMessageHeader& header,
                   const uint8_t* message, uint32_t total);
  void SendUndelivered(uint32_t requester, uint32_t command, uint32_t sequence);
  void SendHeaderOnly(RouterConnection& to, uint32_t command, uint32_t sequence, const char* name);
  void Queue(RouterConnection& connection, std::vector<uint8_t> message);
  void StartWrite(RouterConnection& connection);
  void Close(RouterConnection& connection);
  void ReapClosed();
  RouterConnection* Find(uint32_t id);
  size_t OpenConnections() const;
  uint32_t NextSequence();

  std::string m_pipeName;
  RouterRegistrationCheck m_check;
  RouterLimits m_limits;
  ZynKernelHandle m_stop;
  ZynKernelHandle m_thread;
  std::unique_ptr<ZynKernelHandle> m_instance;  // the instance waiting for the next client, moved to it
  bool m_firstMade = false;  // the first instance exists: the name is ours
  ZynKernelHandle m_connectEvent;
  CPipeSecurity m_security;  // every instance: CPipeSecurity::kRouterDacl
  OVERLAPPED m_connectOverlapped = {};
  bool m_connectPending = false;
  uint32_t m_nextId = 1;
  uint32_t m_sequence = 0;
  std::map<uint32_t, std::unique_ptr<RouterConnection>> m_connections;
  std::map<std::string, uint32_t> m_names;
  CRITICAL_SECTION m_routeLock;  // the route table, which hosts query from their own threads
  std::map<uint32_t, Route> m_routes;
};
