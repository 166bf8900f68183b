/*
 * Turns scanner calls into commands on the service's pipe and brings the scan events back to one
 * callback. Plain operations go through SendCommand, which is done once the message is written,
 * while IsScanning, IsIdle and GetServicePid go through Ask, which waits for an answer. In the
 * other direction the router client calls OnHostCommand for a registered event, and DispatchEvent
 * checks the body's length and copies it into a record before the callback sees it. One lock
 * covers SetCallback, event delivery and error reports, so another thread cannot swap the callback
 * in the middle of a call.
 */
#include "RPScannerProxy.h"

#include <cstring>
#include <cwchar>
#include <vector>

namespace {

// Goes with each send, but SendCommand gives neither a callback nor a reply buffer, so SendMessage
// returns after the write and does not wait this long.
constexpr uint32_t kDeliveryTimeout = 1000;

// The record as the callback may read it: every text ends within its field.
ScanProgressRecord TerminatedCopy(const uint8_t* bytes) {
  // A text that fills its field loses the character at index 259; shorter texts are unchanged.
  ScanProgressRecord record;
  std::memcpy(&record, bytes, sizeof(record));
  record.path[259] = record.name[259] = record.threat[259] = 0;
  return record;
}

}  // namespace

CRPScanner_Proxy::CRPScanner_Proxy() : m_callback(nullptr), m_router(nullptr) { Connect(); }

// Runs before the members are destroyed: the router threads that use m_callbackLock are stopped
// while the lock still exists.
CRPScanner_Proxy::~CRPScanner_Proxy() { RouterDestroy(m_router); }

// m_router is null afterwards only if the client could not be created. A pipe that is not there
// yet is no failure, since the client's reader thread keeps trying to connect.
void CRPScanner_Proxy::Connect() {
  if (m_router) return;
  RouterCreate(&m_router, kScannerPipe, kScannerProxyName);
  // The loop relies on the event numbers being contiguous, 16 to 20; an event added outside that
  // range would get the handler-not-found answer.
  for (uint32_t command = kEvtScanProgress; command <= kEvtScanError; ++command)
    RouterRegisterHandler(m_router, command, OnHostCommand, this);
}

void CRPScanner_Proxy::SetCallback(I_RPScannerCallback* callback) {
  // Waits for an event that another thread is delivering, so once this returns the former callback
  // is no longer in use there.
  CSingleLock lock(&m_callbackLock, TRUE);
  m_callback = callback;
}

// A result of 0 means that the message was written to the pipe, not that the host has acted on it.
// Any other router status is also reported to the callback, on the calling thread.
int CRPScanner_Proxy::SendCommand(uint32_t command, const void* data, uint32_t length) {
  if (!m_router) return -1;
  const uint32_t status = RouterSend(m_router, kScannerHostName, command, data, length,
                                     kDeliveryTimeout, nullptr, nullptr, nullptr);
  if (status != kRouterOk) ReportUnreachable();
  return static_cast<int>(status);
}

int CRPScanner_Proxy::SendText(uint32_t command, const wchar_t* text, bool withNul) {
  if (!text) text = L"";
  // The length is in bytes: "C:\a" has 4 characters and goes out as 10 bytes with its NUL, 8
  // without.
  const size_t characters = std::wcslen(text) + (withNul ? 1 : 0);
  return SendCommand(command, text, static_cast<uint32_t>(characters * sizeof(wchar_t)));
}

int CRPScanner_Proxy::AddScanPath(const wchar_t* path) {
  return SendText(kCmdAddScanPath, path, true);
}

int CRPScanner_Proxy::LoadScanList(const wchar_t* listFile) {
  return SendText(kCmdLoadScanList, listFile, true);
}

int CRPScanner_Proxy::LoadScanList2(const wchar_t* listFile) {
  return SendText(kCmdLoadScanList2, listFile, true);
}

int CRPScanner_Proxy::AddScanItem(const wchar_t* text, const ScanItemBlock* block) {
  if (!block) return -1;
  if (!text) text = L"";
  const size_t textBytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
  // The payload is the fixed-size block followed directly by the text and its NUL, so the text
  // starts at sizeof(ScanItemBlock).
  std::vector<uint8_t> payload(sizeof(ScanItemBlock) + textBytes);
  std::memcpy(payload.data(), block, sizeof(ScanItemBlock));
  std::memcpy(payload.data() + sizeof(ScanItemBlock), text, textBytes);
  return SendCommand(kCmdAddScanItem, payload.data(), static_cast<uint32_t>(payload.size()));
}

// Sends nothing: StartScan passes on the id of the current process itself.
int CRPScanner_Proxy::SetClientPid(DWORD) { return 0; }

int CRPScanner_Proxy::StartScan(int scanType) {
  const uint32_t processId = GetCurrentProcessId();
  // The process id goes first, so that the host has it when the start command arrives. Only the
  // status of the start command is returned.
  SendCommand(kCmdSetClientPid, &processId, sizeof(processId));
  const int32_t type = scanType;
  return SendCommand(kCmdStartScan, &type, sizeof(type));
}

uint32_t CRPScanner_Proxy::Ask(uint32_t command, DWORD* value) {
  CIOVec reply;
  const uint32_t status =
      RouterSendAndWait(m_router, kScannerHostName, command, nullptr, 0, &reply, nullptr);
  *value = 0;
  // The value stays 0 unless the reply is exactly four bytes long, so a failed question and an
  // answer of 0 differ only in the status.
  if (status == kRouterOk && reply.Size() == sizeof(DWORD))
    std::memcpy(value, reply.Data(), sizeof(DWORD));
  return status;
}

// 0 also stands for a host that could not be asked; unlike SendCommand, this path does not call
// OnScanError.
DWORD CRPScanner_Proxy::IsScanning() {
  DWORD value = 0;
  if (m_router) Ask(kCmdIsScanning, &value);
  return value;
}

DWORD CRPScanner_Proxy::IsIdle() {
  DWORD value = 0;
  if (m_router) Ask(kCmdIsIdle, &value);
  return value;
}

int CRPScanner_Proxy::GetServicePid() {
  DWORD value = 0;
  const uint32_t status = Ask(kCmdGetServicePid, &value);
  // The status and the process id share the return value, so a failure comes back as a non-zero
  // number too.
  return static_cast<int>(status != kRouterOk ? status : value);
}

int CRPScanner_Proxy::Pause() { return SendCommand(kCmdPause, nullptr, 0); }

int CRPScanner_Proxy::Resume() { return SendCommand(kCmdResume, nullptr, 0); }

int CRPScanner_Proxy::Stop() { return SendCommand(kCmdStop, nullptr, 0); }

int CRPScanner_Proxy::StopAll() { return SendCommand(kCmdStopAll, nullptr, 0); }

// The path travels without its NUL, so the receiver has to take its end from the body length.
int CRPScanner_Proxy::SkipFile(const wchar_t* path) { return SendText(kCmdSkipFile, path, false); }

int CRPScanner_Proxy::LoadPluginsList(const PluginListBlock* block) {
  if (!block) return -1;
  return SendCommand(kCmdLoadPluginsList, block, sizeof(PluginListBlock));
}

int CRPScanner_Proxy::OnSettingsChanged() { return SendCommand(kCmdSettingsChanged, nullptr, 0); }

int CRPScanner_Proxy::OnUserWhiteListUpdated() {
  return SendCommand(kCmdUserWhiteListUpdated, nullptr, 0);
}

int CRPScanner_Proxy::ReloadOptions() { return SendCommand(kCmdReloadOptions, nullptr, 0); }

void CRPScanner_Proxy::ReportUnreachable() {
  CSingleLock lock(&m_callbackLock, TRUE);
  if (m_callback) {
    const ScanErrorCode code = kScanErrorUnreachable;
    m_callback->OnScanError(&code);
  }
}

int CRPScanner_Proxy::OnHostCommand(void* context, const RouterMessageHeader* header,
                                    const void* body, uint32_t length, CIOVec*) {
  CRPScanner_Proxy* self = static_cast<CRPScanner_Proxy*>(context);
  // Held throughout the callback, so a slow callback also holds up SetCallback and error reports
  // from other threads.
  CSingleLock lock(&self->m_callbackLock, TRUE);
  if (!self->m_callback) return -1;
  return self->DispatchEvent(RouterCommandOf(header->word), static_cast<const uint8_t*>(body),
                             length);
}

// Hands one event to the callback; a body too short for its record is dropped (-1).
int CRPScanner_Proxy::DispatchEvent(uint32_t command, const uint8_t* body, uint32_t length) {
  switch (command) {
    case kEvtScanProgress: {
      if (length < kScanProgressBodyShort) return -1;
      uint32_t hasExtra;
      // The flag word leads the message and decides whether the long form, with the cloud block,
      // is required.
      std::memcpy(&hasExtra, body, sizeof(hasExtra));
      const ScanProgressRecord record =
          TerminatedCopy(body + offsetof(ScanProgressMessage, record));
      if (!hasExtra) {
        m_callback->OnScanProgress(&record, nullptr);
        return 0;
      }
      CloudQueryBlock extra;
      if (length < sizeof(ScanProgressMessage)) return -1;
      std::memcpy(&extra, body + offsetof(ScanProgressMessage, extra), sizeof(extra));
      // The block's own length must fit its data array, because the callback will rely on it when
      // reading.
      if (extra.length > sizeof(extra.data)) return -1;
      m_callback->OnScanProgress(&record, &extra);
      return 0;
    }
    case kEvtScanState: {
      ScanStateChange change;
      if (length < sizeof(change)) return -1;
      std::memcpy(&change, body, sizeof(change));
      m_callback->OnScanState(&change);
      return 0;
    }
    case kEvtItemsProcessed: {
      NetQueryBatchResult result;
      if (length < sizeof(result)) return -1;
      std::memcpy(&result, body, sizeof(result));
      m_callback->OnItemsProcessed(&result);
      return 0;
    }
    case kEvtFileResult: {
      if (length < sizeof(ScanProgressRecord)) return -1;
      // Unlike the progress event, this body is the bare record with no flag word before it.
      const ScanProgressRecord record = TerminatedCopy(body);
      m_callback->OnFileResult(&record);
      return 0;
    }
    case kEvtScanError: {
      ScanErrorCode code;
      if (length < sizeof(code)) return -1;
      std::memcpy(&code, body, sizeof(code));
      m_callback->OnScanError(&code);
      return 0;
    }
    default:
      return 0;
  }
}
