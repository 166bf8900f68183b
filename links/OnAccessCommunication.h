// The OnAccess link between the main program and the service: one program's three pipe ends,
// with received messages turned into calls of virtual handlers on the owner's thread, and the
// short-lived sender of the quit message.
#pragma once

#include <afx.h>

#include "OnAccessMessage.h"
#include "PipeChannel.h"

class COnAccessCommunication {
 public:
  // mainSide 1: the main program (reads OnAccessGet and OnAccessMQ, writes OnAccessSet);
  // 0: the service (reads OnAccessSet and OnAccessOQ, writes OnAccessGet). `log` gets the
  // troubles of the pipe ends (see CPipeChannel).
  explicit COnAccessCommunication(BOOL mainSide, PipeChannelLog log = nullptr);
  virtual ~COnAccessCommunication() = default;

  // Senders; each queues one message on the writer end and returns what CPipeChannel::Send does.
  DWORD SendSO(int protectionWanted, ULONGLONG sequence);
  DWORD SendSB(int value);
  DWORD SendSS(int result, int resend, DWORD sequenceLow, DWORD sequenceHigh);
  DWORD SendST(LPCWSTR path, LPCWSTR threat, LPCWSTR outcome);
  DWORD SendFN(LPCWSTR path);
  DWORD SendGL(int gameMode);

  void Close();
  // Hands every queued message to its handler, the quit reader's last.
  void DispatchMessages();

 protected:
  virtual void OnSO(int protectionWanted, ULONGLONG sequence) {}
  virtual void OnSC() {}
  virtual void OnSS(int result, int resend, ULONGLONG sequence) {}
  virtual void OnST(LPCWSTR path, LPCWSTR threat, LPCWSTR outcome) {}
  virtual void OnSQ(int value) {}
  virtual void OnSB(int value) {}
  virtual void OnFN(LPCWSTR path) {}
  virtual void OnGL(int gameMode) {}

 private:
  void Dispatch(const OnAccessMessage& message);
  DWORD Send(const OnAccessMessage& message);

  CPipeChannel m_reader;
  CPipeChannel m_writer;
  CPipeChannel m_quitReader;
};

// Sends "SQ" to both the main program (OnAccessMQ) and the service (OnAccessOQ).
class CQuitChannelPair {
 public:
  CQuitChannelPair();
  ~CQuitChannelPair();

  // Queues "SQ" (0 stop, 1 stop for uninstall) on both ends; the second end's result.
  DWORD SendQuit(int value);

 private:
  CPipeChannel m_toMain;
  CPipeChannel m_toService;
};
