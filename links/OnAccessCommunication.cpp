/*
 * Connects the main program and the service by named pipes, where one side's writer uses the name
 * the other side's reader uses. The senders build a message and queue it on the writer;
 * DispatchMessages drains both readers on the calling thread and picks a handler by tag. Quit
 * messages travel on pipes of their own, filled by CQuitChannelPair. "SQ" is therefore acted on
 * only when it arrives at the quit reader, which drops other tags.
 */
#include "OnAccessCommunication.h"

#include <vector>

namespace {

const WCHAR kSet[] = L"OnAccessSet";
const WCHAR kGet[] = L"OnAccessGet";
const WCHAR kMainQuit[] = L"OnAccessMQ";
const WCHAR kServiceQuit[] = L"OnAccessOQ";

const WCHAR kMainProgram[] = L"Zynvg.exe";
const WCHAR kAuxiliary[] = L"depZyn.exe";

// Each pipe end talks only to the program that plays the other end.
CSuitePeers ServicePeer() { return CSuitePeers::Service(); }
CSuitePeers MainPeer() { return CSuitePeers{kMainProgram}; }
CSuitePeers QuitSenders() { return CSuitePeers{kMainProgram, kAuxiliary}; }

}  // namespace

// Reader and writer face the same single peer. The quit reader accepts two programs on either
// side, since its messages come from a separate sender.
COnAccessCommunication::COnAccessCommunication(BOOL mainSide, PipeChannelLog log)
    : m_reader(mainSide ? kGet : kSet, FALSE, mainSide ? ServicePeer() : MainPeer(),
               OnAccessMessage::kMaxSize, log),
      m_writer(mainSide ? kSet : kGet, TRUE, mainSide ? ServicePeer() : MainPeer(),
               OnAccessMessage::kMaxSize, log),
      m_quitReader(mainSide ? kMainQuit : kServiceQuit, FALSE, QuitSenders(),
                   OnAccessMessage::kMaxSize, log) {}

DWORD COnAccessCommunication::Send(const OnAccessMessage& message) {
  return m_writer.Send(message.Data(), message.Size());
}

DWORD COnAccessCommunication::SendSO(int protectionWanted, ULONGLONG sequence) {
  return Send(OnAccessMessage::SO(protectionWanted, sequence));
}

DWORD COnAccessCommunication::SendSB(int value) { return Send(OnAccessMessage::SB(value)); }

DWORD COnAccessCommunication::SendSS(int result, int resend, DWORD sequenceLow,
                                     DWORD sequenceHigh) {
  // Widened before the shift, because shifting a 32-bit value by 32 is undefined. High 1 and low 2
  // give 0x100000002.
  const ULONGLONG sequence = static_cast<ULONGLONG>(sequenceHigh) << 32 | sequenceLow;
  return Send(OnAccessMessage::SS(result, resend, sequence));
}

DWORD COnAccessCommunication::SendST(LPCWSTR path, LPCWSTR threat, LPCWSTR outcome) {
  return Send(OnAccessMessage::ST(path, threat, outcome));
}

DWORD COnAccessCommunication::SendFN(LPCWSTR path) { return Send(OnAccessMessage::FN(path)); }

DWORD COnAccessCommunication::SendGL(int gameMode) { return Send(OnAccessMessage::GL(gameMode)); }

void COnAccessCommunication::Close() {
  m_reader.Close();
  m_writer.Close();
  m_quitReader.Close();
}

// Tags are matched whole, so the order of the tests does not matter, and an unknown tag is dropped
// silently. The texts passed to OnST and OnFN are temporaries that end with the call; a handler
// that needs them longer must copy them.
void COnAccessCommunication::Dispatch(const OnAccessMessage& message) {
  using M = OnAccessMessage;
  if (message.HasTag("SO"))
    OnSO(message.Int32At(M::kValue), message.UInt64At(M::kSOSequence));
  else if (message.HasTag("SC"))
    return;  // recognised, never acted on
  else if (message.HasTag("SS"))
    OnSS(message.Int32At(M::kValue), message.Int32At(M::kSSResend),
         message.UInt64At(M::kSSSequence));
  else if (message.HasTag("ST"))
    OnST(message.TextAt(M::kPath), message.TextAt(M::kThreat), message.TextAt(M::kOutcome));
  else if (message.HasTag("SB"))
    OnSB(message.Int32At(M::kValue));
  else if (message.HasTag("FN"))
    OnFN(message.TextAt(M::kPath));
  else if (message.HasTag("GL"))
    OnGL(message.Int32At(M::kValue));
}

void COnAccessCommunication::DispatchMessages() {
  std::vector<BYTE> buffer(OnAccessMessage::kReceiveSize);
  // A count of 0 ends the loop. The message copies its bytes, so the one buffer can serve each
  // receive in both loops.
  while (const DWORD count = m_reader.Receive(buffer.data(), OnAccessMessage::kReceiveSize))
    Dispatch(OnAccessMessage(buffer.data(), count));
  // Handlers for the ordinary messages drained above have finished before OnSQ can run.
  while (const DWORD count = m_quitReader.Receive(buffer.data(), OnAccessMessage::kReceiveSize)) {
    const OnAccessMessage message(buffer.data(), count);
    if (message.HasTag("SQ"))
      OnSQ(message.Int32At(OnAccessMessage::kValue));
  }
}

CQuitChannelPair::CQuitChannelPair()
    : m_toMain(kMainQuit, TRUE, MainPeer(), OnAccessMessage::kMaxSize),
      m_toService(kServiceQuit, TRUE, ServicePeer(), OnAccessMessage::kMaxSize) {}

CQuitChannelPair::~CQuitChannelPair() {
  m_toMain.Close();
  m_toService.Close();
}

DWORD CQuitChannelPair::SendQuit(int value) {
  const OnAccessMessage message = OnAccessMessage::SQ(value);
  // This result is not looked at, so trouble on the way to the main program does not keep the quit
  // from the service.
  m_toMain.Send(message.Data(), message.Size());
  return m_toService.Send(message.Data(), message.Size());
}
