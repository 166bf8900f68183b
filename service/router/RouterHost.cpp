/*
 * Turns requests from the router pipe into scanner calls and the scanner's events into messages to
 * the proxy. A request enters through OnCommand, which checks the sending process before Dispatch
 * reads the body; an event passes its own filter and leaves through Send, whose reply ends in
 * OnReply. Those replies double as a sign of life: when they have stopped for too long during a
 * scan, the scan is stopped. While RunStopAll works, its flag holds back the events other than
 * errors.
 */
#include "RouterHost.h"

#include <BoundedText.h>
#include <Communicator.h>
#include <ProtectSettings.h>
#include <WListApi.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

#include "ServiceDebugLog.h"

namespace {

constexpr uint32_t kReplyWait = 1000;
// Both this and the silence limit are compared with tick counts, so they are in milliseconds.
constexpr DWORD kProgressPacing = 100;
constexpr DWORD kSilenceLimit = 5000;
constexpr DWORD kStopAllPolling = 100;
// Listen registers handlers for this range only; a command numbered outside it would not reach
// Dispatch.
constexpr uint32_t kFirstCommand = kCmdAddScanPath;
constexpr uint32_t kLastCommand = kCmdGetServicePid;
constexpr wchar_t kListFileName[] = L"ToKill.dat";
// The path buffer of command 13, terminator included.
constexpr size_t kSkipPathChars = 262;

// The UTF-16 text at the start of a body: up to its first NUL, or to the body's end.
CString BodyText(const uint8_t* body, uint32_t length) {
  // The division drops an odd last byte: a body of 7 bytes gives 3 characters.
  const uint32_t characters = length / sizeof(wchar_t);
  std::vector<wchar_t> text(characters);
  if (characters)
    std::memcpy(text.data(), body, characters * sizeof(wchar_t));
  const auto end = std::find(text.begin(), text.end(), L'\0');
  return CString(text.data(), static_cast<int>(end - text.begin()));
}

bool ReadU32(const uint8_t* body, uint32_t length, uint32_t* value) {
  // A longer body is accepted and its tail ignored. The value is copied out because the body need
  // not be aligned for a 32-bit read.
  if (length < sizeof(*value))
    return false;
  std::memcpy(value, body, sizeof(*value));
  return true;
}

// The block of command 2, holding at most one query record: the length word is capped and the
// bytes behind it are zero.
ScanItemBlock QueryBlockOf(const uint8_t* body) {
  ScanItemBlock block;
  std::memcpy(&block, body, sizeof(block));
  // The cap must come first, since the next line uses the length as an offset into the data.
  block.length = std::min<uint32_t>(block.length, sizeof(WListQueryRecord));
  std::memset(block.data + block.length, 0, sizeof(block.data) - block.length);
  return block;
}

// A file name of the Plugins folder: not empty, no folder part, no drive, no parent step.
bool IsPlainFileName(const wchar_t (&name)[260]) {
  // Termination is tested first because the searches below run until they meet a NUL.
  if (!IsTerminatedText(name) || name[0] == L'\0')
    return false;
  // The parent step is refused anywhere in the name, so "a..b" fails too.
  return std::wcspbrk(name, L"\\/:") == nullptr && std::wcsstr(name, L"..") == nullptr;
}

// Resolves relative and parent steps, so that two spellings of one path can be compared as text.
// The result is empty when the call fails or the path does not fit, in which case the returned
// length is the size needed.
CString FullPath(const CString& path) {
  wchar_t full[MAX_PATH];
  const DWORD length = GetFullPathNameW(path, MAX_PATH, full, nullptr);
  return length > 0 && length < MAX_PATH ? CString(full, static_cast<int>(length)) : CString();
}

// Marks the records that pacing must not drop.
bool IsThreatRecord(const ScanProgressRecord& record) {
  return record.state == 3 || record.state == 4;
}

}  // namespace

CRPScannerHost::CRPScannerHost(I_RPScanner* scanner, const RouterHostConfig& config)
    : m_pScanner(scanner),
      m_config(config),
      m_peers{L"Zynvg.exe", L"ZynRidad.exe"},
      m_strListFile(FullPath(GetModuleFolder() + kListFileName)) {
  // Set before listening starts, so that a scan begun by the first command already has a receiver
  // for its events.
  if (m_pScanner)
    m_pScanner->SetCallback(this);
  Listen();
}

CRPScannerHost::~CRPScannerHost() {
  // Taken back first: SetCallback waits for the calls still on their way, and these use the
  // connection destroyed below.
  if (m_pScanner)
    m_pScanner->SetCallback(nullptr);
  if (m_hConn)
    RouterDestroy(m_hConn);
  if (m_hListener)
    Communicator::StopListen2(m_hListener);
}

void CRPScannerHost::Listen() {
  m_hListener = Communicator::StartListen2(m_config.pipeName.c_str());
  RouterCreate(&m_hConn, m_config.pipeName.c_str(), kScannerHostName);
  // One handler serves the whole range; Dispatch tells the commands apart by the header word.
  for (uint32_t command = kFirstCommand; command <= kLastCommand; ++command)
    RouterRegisterHandler(m_hConn, command, OnCommand, this);
}

bool CRPScannerHost::IsTrustedSender(uint32_t sequence, DWORD* processId) const {
  // Without a listener, a known sequence or an accepted program the answer is false. The process
  // id is meaningful only when it is true.
  return m_hListener && Communicator::GetSenderProcessId(m_hListener, sequence, processId) &&
         m_peers.Accepts(*processId);
}

bool CRPScannerHost::IsAcceptedListFile(const CString& path) const {
  // The empty test matters: a path that cannot be resolved also gives an empty text and would
  // otherwise equal an empty list path. With the folder C:\Z, "c:\z\x\..\tokill.dat" is accepted.
  return !m_strListFile.IsEmpty() && FullPath(path).CompareNoCase(m_strListFile) == 0;
}

int CRPScannerHost::OnCommand(void* context, const RouterMessageHeader* header, const void* body,
                              uint32_t length, CIOVec* reply) {
  auto* host = static_cast<CRPScannerHost*>(context);
  if (!host || !host->m_pScanner)
    return -1;
  DWORD sender = 0;
  // A refused request also returns 0, but nothing is run and nothing is added to the reply.
  if (!header || !host->IsTrustedSender(header->sequence, &sender))
    return 0;
  // Keeps the length checks in Dispatch valid when no body came.
  if (!body)
    length = 0;
  host->Dispatch(RouterCommandOf(header->word), sender, static_cast<const uint8_t*>(body), length,
                 reply);
  return 0;
}

void CRPScannerHost::Dispatch(uint32_t command, DWORD sender, const uint8_t* body,
                              uint32_t length, CIOVec* reply) {
  I_RPScanner& scanner = *m_pScanner;
  bool answers = false;
  DWORD result = 0;
  uint32_t value = 0;
  switch (command) {
    case kCmdAddScanPath:
      scanner.AddScanPath(BodyText(body, length));
      break;
    case kCmdAddScanItem:
      if (length >= sizeof(ScanItemBlock)) {
        const ScanItemBlock block = QueryBlockOf(body);
        scanner.AddScanItem(BodyText(body + sizeof(block), length - sizeof(block)), &block);
      }
      break;
    case kCmdStartScan:
      if (ReadU32(body, length, &value))
        scanner.StartScan(static_cast<int>(value));
      break;
    case kCmdPause:
      scanner.Pause();
      break;
    case kCmdResume:
      scanner.Resume();
      break;
    case kCmdStop:
      scanner.Stop();
      break;
    case kCmdIsScanning:
      answers = true;
      result = scanner.IsScanning();
      break;
    case kCmdStopAll:
      RunStopAll();
      break;
    case kCmdIsIdle:
      answers = true;
      result = scanner.IsIdle();
      break;
    case kCmdLoadPluginsList: {
      // Zeroed first, so a short body leaves the rest of the block zero.
      PluginListBlock block = {};
      std::memcpy(&block, body, std::min<uint32_t>(length, sizeof(block)));
      if (IsPlainFileName(block.fileName))
        scanner.LoadPluginsList(&block);
      break;
    }
    case kCmdSetClientPid:  // the scan impersonates this process: only the sender's own
      if (ReadU32(body, length, &value) && value == sender)
        scanner.SetClientPid(value);
      break;
    case kCmdLoadScanList:
    case kCmdLoadScanList2: {
      const CString listFile = BodyText(body, length);
      if (!IsAcceptedListFile(listFile))
        break;
      // The list is handled for the user who sent it: only what that user may remove is removed.
      scanner.SetClientPid(sender);
      // The host's own path is passed on, not the text from the message.
      if (command == kCmdLoadScanList)
        scanner.LoadScanList(m_strListFile);
      else
        scanner.LoadScanList2(m_strListFile);
      break;
    }
    case kCmdSkipFile: {
      wchar_t path[kSkipPathChars] = {};
      // At most 261 characters are copied, so the last one stays zero and ends the text; a longer
      // path is cut.
      std::memcpy(path, body, std::min<size_t>(length, (kSkipPathChars - 1) * sizeof(wchar_t)));
      scanner.SkipFile(path);
      break;
    }
    case kCmdSettingsChanged:
      scanner.OnSettingsChanged();
      break;
    case kCmdUserWhiteListUpdated:
      scanner.OnUserWhiteListUpdated();
      break;
    case kCmdReloadOptions:
      scanner.ReloadOptions();
      break;
    case kCmdGetServicePid:
      answers = true;
      result = static_cast<DWORD>(scanner.GetServicePid());
      break;
    default:  // 15: registered, and nothing to do
      break;
  }
  if (answers && reply)
    reply->Append(&result, sizeof(result));
}

void CRPScannerHost::RunStopAll() {
  // Raised before the first StopAll, so that events caused by stopping are dropped instead of
  // waiting for the other side's reply.
  InterlockedExchange(&m_bStopAll, 1);
  m_pScanner->StopAll();
  while (m_pScanner->IsScanning()) {
    // Repeated on each turn, so that work queued since the last call is stopped as well.
    m_pScanner->StopAll();
    Sleep(kStopAllPolling);
  }
  InterlockedExchange(&m_bStopAll, 0);
}

int CRPScannerHost::SendScanProgress(const ScanProgressRecord* record,
                                     const CloudQueryBlock* extra) {
  if (!record || m_bStopAll)
    return 0;
  const DWORD now = m_config.tickCount();
  const bool paced = (record->kind == 0 || record->kind == 2) && !IsThreatRecord(*record);
  // After a record sent at tick 1000, one at 1050 is dropped and one at 1100 goes out. Threats and
  // other kinds are sent at once but also restart the interval. The unsigned difference stays
  // right when the tick count wraps.
  if (paced && now - m_dwLastProgress < kProgressPacing)
    return 0;
  m_dwLastProgress = now;
  const uint32_t hasExtra = extra ? 1 : 0;
  // The leading word tells the receiver whether the long form with the extra block follows.
  std::vector<uint8_t> payload(extra ? sizeof(ScanProgressMessage) : kScanProgressBodyShort);
  std::memcpy(payload.data(), &hasExtra, sizeof(hasExtra));
  std::memcpy(payload.data() + offsetof(ScanProgressMessage, record), record, sizeof(*record));
  if (extra)
    std::memcpy(payload.data() + offsetof(ScanProgressMessage, extra), extra, sizeof(*extra));
  return Send(kEvtScanProgress, payload.data(), static_cast<uint32_t>(payload.size()),
              kScannerProxyName);
}

int CRPScannerHost::SendScanState(const ScanStateChange* change) {
  if (!change || m_bStopAll || change->previous == change->current)
    return 0;
  return Send(kEvtScanState, change, sizeof(*change), kScannerProxyName);
}

int CRPScannerHost::SendUnlessStoppingAll(uint32_t command, const void* data, uint32_t length) {
  if (!data)
    return 0;
  if (m_bStopAll)
    return m_bStopAll;
  return Send(command, data, length, kScannerProxyName);
}

int CRPScannerHost::SendFileResult(const ScanProgressRecord* record) {
  // The size is taken from the type, so a null record is not read before the check for it.
  return SendUnlessStoppingAll(kEvtFileResult, record, sizeof(*record));
}

int CRPScannerHost::SendItemsProcessed(const NetQueryBatchResult* result) {
  return SendUnlessStoppingAll(kEvtItemsProcessed, result, sizeof(*result));
}

int CRPScannerHost::SendScanError(const ScanErrorCode* code) {
  if (!code)
    return 0;
  // Errors go out even while everything is being stopped.
  return Send(kEvtScanError, code, sizeof(*code), kScannerProxyName);
}

int CRPScannerHost::Send(uint32_t command, const void* data, uint32_t length, const char* peer) {
  if (!m_hConn)
    return -1;
  return static_cast<int>(
      RouterSend(m_hConn, peer, command, data, length, kReplyWait, OnReply, this, nullptr));
}

void CRPScannerHost::OnReply(void* context, const RouterMessageHeader* header, const void*,
                             uint32_t) {
  auto* host = static_cast<CRPScannerHost*>(context);
  if (!host || !header)
    return;
  // A head with a name means the proxy answered and renews the time; an empty one leads to the
  // silence check.
  if (RouterNameLength(header->name) > 0)
    host->m_dwLastAnswered = host->m_config.tickCount();
  else
    host->CheckOtherSide();
}

void CRPScannerHost::CheckOtherSide() {
  if (!m_pScanner || !m_pScanner->IsScanning())
    return;
  // Read once, so that both tests below use the same value even if another reply changes it.
  const DWORD lastAnswered = m_dwLastAnswered;
  // Zero means that no reply has come yet, which does not count as silence. A gap of 5000 is still
  // allowed, 5001 stops the scan.
  if (lastAnswered == 0 || m_config.tickCount() - lastAnswered <= kSilenceLimit)
    return;
  WriteServiceDebugLog(L"OnOtherSideQuit");
  m_pScanner->StopAll();
}
