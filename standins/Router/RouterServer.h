#pragma once
// The router behind Communicator: one thread serves every connection of the pipe with
// asynchronous reads and writes (completion routines on its alertable waits), so no
// connection's slow peer holds up another's messages.
#include <windows.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PipeSecurity.h"
#include "RouterMessage.h"
#include "ZynHandle.h"

class CRouterServer;

// One client of the pipe.
struct RouterConnection {
  CRouterServer* server = nullptr;
  uint32_t id = 0;
  std::unique_ptr<ZynKernelHandle> pipe;
  DWORD processId = 0;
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
  explicit CRouterServer(const char* pipeName);
  ~CRouterServer();
  CRouterServer(const CRouterServer&) = delete;
  CRouterServer& operator=(const CRouterServer&) = delete;

  // Creates the first pipe instance and the serving thread; false when the pipe already has
  // a server or cannot be created.
  bool Start();
  bool FindSender(uint32_t sequence, DWORD* processId);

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
  bool ArmConnect();
  void Accept();
  static DWORD WINAPI ServeThread(LPVOID self);
  void Serve();
  void CloseAll();

  void StartRead(RouterConnection& connection);
  static VOID CALLBACK OnRead(DWORD error, DWORD bytes, LPOVERLAPPED overlapped);
  static VOID CALLBACK OnWrite(DWORD error, DWORD bytes, LPOVERLAPPED overlapped);
  void ProcessInput(RouterConnection& connection);
  void Deliver(RouterConnection& from, const uint8_t* message, uint32_t total);
  void Register(RouterConnection& connection, const uint8_t* body, uint32_t length);
  void Forward(RouterConnection& from, const RouterMessageHeader& header, const uint8_t* message,
               uint32_t total);
  void ReturnReply(RouterConnection& from, const RouterMessageHeader& header,
                   const uint8_t* message, uint32_t total);
  void SendUndelivered(uint32_t requester, uint32_t command, uint32_t sequence);
  void Queue(RouterConnection& connection, std::vector<uint8_t> message);
  void StartWrite(RouterConnection& connection);
  void Close(RouterConnection& connection);
  void ReapClosed();
  RouterConnection* Find(uint32_t id);
  uint32_t NextSequence();

  std::string m_pipeName;
  ZynKernelHandle m_stop;
  ZynKernelHandle m_thread;
  std::unique_ptr<ZynKernelHandle> m_instance;  // the instance waiting for the next client, moved to it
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
