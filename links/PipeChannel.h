// One end of a one-way, message-oriented named pipe between two programs of the suite: the
// server end creates the pipe and only writes, the client end opens it and only reads. The end's
// own thread does all pipe I/O; the owner only touches the queue.
#pragma once

#include <afx.h>
#include <afxmt.h>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

#include "PeerProcess.h"
#include "PipeSecurity.h"
#include "ZynHandle.h"

// Where an end writes what goes wrong on its pipe (a program's debug log); one line a call.
using PipeChannelLog = void (*)(const wchar_t* line);

class CPipeChannel {
 public:
  // A writer end keeps at most this many messages; a further one drops the oldest.
  static constexpr size_t kMaxQueued = 1024;
  // A writer end that cannot create its pipe, or finds it held by another owner, tries again
  // after this pause.
  static constexpr DWORD kCreateRetryMs = 1000;

  // `name` follows "\\.\pipe\Zyn". The end talks only to processes that `peers` accepts and
  // takes no message longer than `maxMessage` bytes; `log` gets its troubles (by default the
  // debugger output).
  CPipeChannel(LPCWSTR name, BOOL server, const CSuitePeers& peers, DWORD maxMessage,
               PipeChannelLog log = nullptr);
  virtual ~CPipeChannel();
  CPipeChannel(const CPipeChannel&) = delete;
  CPipeChannel& operator=(const CPipeChannel&) = delete;

  // Queues a copy of the bytes; the length queued, 0 when closed or given nothing. With
  // kMaxQueued messages waiting, the oldest is dropped (the writer logs how many).
  DWORD Send(const void* data, DWORD length);
  // Takes the oldest message, cut to `size`; the bytes copied, 0 when nothing was taken. The
  // first call only starts the end's thread.
  DWORD Receive(void* buffer, DWORD size);
  void Close();

 private:
  using Message = std::vector<BYTE>;
  static unsigned __stdcall ThreadMain(void* self);
  bool StartThread();
  void RunWriter();
  void RunReader();
  bool WaitForStop(DWORD ms) const;
  // Waits for an overlapped operation on the pipe; false when it failed or Close stopped it.
  bool Complete(OVERLAPPED& overlapped, DWORD* transferred) const;
  bool CreateInstance();
  void ReportDropped();
  void Log(const CString& line) const;
  bool AwaitReader();
  bool WriteAll(const void* data, DWORD length) const;
  bool OpenPipe();
  bool ReadAll(void* data, DWORD length) const;
  bool ReadMessage();
  bool TakeFront(Message& message);
  void PutBackFront(Message&& message);

  const BOOL m_bServer;
  std::atomic<BOOL> m_bRunning;
  ZynKernelHandle m_thread;
  ZynKernelHandle m_pipe;  // used by the end's thread; Close takes it over once the thread has ended
  WCHAR m_szPipeName[256];
  std::deque<Message> m_queue;
  CCriticalSection m_lock;  // guards m_queue and the start of m_thread
  size_t m_dropped = 0;     // under m_lock: messages dropped since the writer last logged
  std::unique_ptr<CPipeSecurity> m_security;  // server ends only
  const CSuitePeers m_peers;
  const DWORD m_maxMessage;
  const PipeChannelLog m_log;
  ZynKernelHandle m_stop;  // manual-reset event set by Close
};
