#pragma once
// Client of the message router: connects to the router's pipe, registers an endpoint name,
// sends commands to other endpoints (fire-and-forget, with a reply callback, or waiting) and
// serves the commands sent to it through registered handlers on a worker thread.
//
// The C-style functions below are the library's interface; CRouterClient is the handle.
#include <windows.h>
#include <afxmt.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "IOVec.h"
#include "RouterMessage.h"
#include "ZynHandle.h"

constexpr uint32_t kRouterOk = 0;
constexpr uint32_t kRouterWaitFailed = 0xC0000001;
constexpr uint32_t kRouterTooLong = 0xC0000002;  // name or body too long, no name, no memory
constexpr uint32_t kRouterNotConnected = 0xC0000003;
constexpr uint32_t kRouterDisconnected = 0xC0000004;  // the connection was lost on the way
constexpr uint32_t kRouterTimeout = 0xC0000005;
constexpr uint32_t kRouterNoHandler = 0xC0000006;  // from the peer's "handler not found" reply
constexpr uint32_t kRouterNullClient = 0xC0000007;
constexpr uint32_t kRouterShutdown = 0xC000000C;  // the wait was ended by the client's shut-down
constexpr uint32_t kRouterInfinite = 0xFFFFFFFF;

// A handler appends its reply body to `reply`; its return value is not used.
typedef int (*RouterHandlerFn)(void* context, const RouterMessageHeader* header, const void* body,
                               uint32_t length, CIOVec* reply);
// Called with the reply, or with an all-zero header and no body when none came.
typedef void (*RouterReplyFn)(void* context, const RouterMessageHeader* header, const void* body,
                              uint32_t length);

// Optional progress output of a send: state 0 nothing sent, 1 sent and waiting, 2 finished.
struct RouterSendProgress {
  uint32_t state;
  uint32_t sequence;
};

class CRouterClient;

uint32_t RouterCreate(CRouterClient** client, const char* pipeName, const char* ownName);
uint32_t RouterRegisterHandler(CRouterClient* client, uint32_t command, RouterHandlerFn handler,
                               void* context);
uint32_t RouterSend(CRouterClient* client, const char* target, uint32_t command, const void* data,
                    uint32_t length, uint32_t timeout, RouterReplyFn callback, void* context,
                    RouterSendProgress* progress);
uint32_t RouterSendAndWait(CRouterClient* client, const char* target, uint32_t command,
                           const void* data, uint32_t length, CIOVec* reply,
                           RouterSendProgress* progress);
void RouterDestroy(CRouterClient* client);

// One request that waits for its reply. Its flags are guarded by the client's pending lock.
struct RouterPendingRequest {
  RouterPendingRequest(RouterReplyFn callback, void* context, LONG generation);

  // Waits for the reply or the abort in slices of at most 500 ms, ending early when the
  // connection the request went out on (`generation`) is no longer the connected one.
  uint32_t Wait(uint32_t timeout, const volatile LONG& connected,
                const volatile LONG& currentGeneration);
  void StoreReply(const RouterMessageHeader& header, const uint8_t* body, uint32_t length);
  void InvokeCallback() const;

  bool abandoned = false;
  bool replied = false;
  ZynKernelHandle dataEvent;
  ZynKernelHandle abortEvent;
  uint32_t status = 0;
  RouterReplyFn callback;
  void* context;
  LONG generation;
  RouterMessageHeader replyHeader = {};
  CIOVec replyBody;
};

struct RouterQueuedRequest {
  RouterMessageHeader header;
  CIOVec body;
  RouterHandlerFn handler;
  void* context;
};

class CRouterClient {
 public:
  CRouterClient(const char* pipeName, const char* ownName);
  ~CRouterClient();
  CRouterClient(const CRouterClient&) = delete;
  CRouterClient& operator=(const CRouterClient&) = delete;

  bool IsConnected() const { return m_connected != 0; }
  uint32_t RegisterHandler(uint32_t command, RouterHandlerFn handler, void* context);
  // Sends one request; fire-and-forget when there is neither a callback nor a reply buffer.
  uint32_t SendMessage(const char* target, uint32_t command, const void* data, uint32_t length,
                       uint32_t timeout, RouterReplyFn callback, void* context, CIOVec* reply,
                       RouterSendProgress* progress);

 private:
  struct HandlerEntry {
    RouterHandlerFn handler;
    void* context;
  };
  // The pipe handle is shared by its users, so that a reconnect never closes it under a write.
  typedef std::shared_ptr<ZynKernelHandle> PipeRef;

  uint32_t Connect();
  void Register();
  void OnRegistrationAnswer(const RouterMessageHeader& header);
  void RegisterAgainWhenDue();
  void Shutdown();
  PipeRef CurrentPipe();
  void DropConnection();
  uint32_t NextSequence();
  uint32_t WriteWhole(const CIOVec& message);
  uint32_t FinishTimedOut(uint32_t sequence, const std::shared_ptr<RouterPendingRequest>& request);
  void RemovePending(uint32_t sequence, const std::shared_ptr<RouterPendingRequest>& request);

  static DWORD WINAPI ReaderThread(LPVOID self);
  static VOID CALLBACK OnReadComplete(DWORD error, DWORD bytes, LPOVERLAPPED overlapped);
  void ReaderLoop();
  bool ReadOnce(const PipeRef& pipe);
  void DispatchBuffered();
  void Dispatch(const RouterMessageHeader& header, const uint8_t* body, uint32_t length);
  void DeliverReply(const RouterMessageHeader& header, const uint8_t* body, uint32_t length);
  void ReplyHandlerNotFound(const RouterMessageHeader& request);
  void QueueRequest(const RouterMessageHeader& header, const uint8_t* body, uint32_t length,
                    const HandlerEntry& entry);
  void StartWorker();
  static DWORD WINAPI WorkerThread(LPVOID self);
  void WorkerLoop();
  void Serve(RouterQueuedRequest& request);

  OVERLAPPED m_readOverlapped;
  CIOVec m_receive;
  std::map<uint32_t, HandlerEntry> m_handlers;
  std::map<uint32_t, std::shared_ptr<RouterPendingRequest>> m_pending;
  std::deque<std::unique_ptr<RouterQueuedRequest>> m_queue;
  std::vector<std::unique_ptr<ZynKernelHandle>> m_workers;
  PipeRef m_pipe;
  ZynKernelHandle m_semaphore;
  ZynKernelHandle m_reader;
  CCriticalSection m_queueLock;
  CCriticalSection m_pendingLock;
  CCriticalSection m_workerLock;
  CCriticalSection m_handlerLock;  // the handler map, read by the reader and changed by the owner
  CCriticalSection m_pipeLock;     // only while the shared pipe reference is copied or replaced
  volatile LONG m_liveWorkers = 0;
  volatile LONG m_connected = 0;
  volatile LONG m_running = 1;
  volatile LONG m_generation = 0;  // counts connections, so a waiter notices a quick reconnect
  volatile LONG m_sequence;
  volatile LONG m_calls = 0;  // sends in progress, which the shut-down waits for
  bool m_readDone = false;
  bool m_refusedServer = false;  // the reader's: the pipe's owner was not the router's
  // The reader's: the sequence of the last registration, and when a refused one is asked again
  // (0: not due).
  volatile uint32_t m_registrationSequence = 0;
  DWORD m_registerAgainAt = 0;
  DWORD m_readError = 0;
  DWORD m_readBytes = 0;
  std::string m_pipeName;
  std::string m_ownName;
};
