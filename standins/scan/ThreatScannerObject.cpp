/*
 * Scans files, open handles, boot sectors and the system areas, and carries out what the result
 * callback answers. Scan and ScanHandle prepare an object with BeginObject and pass its bytes to
 * ScanSource, which matches them and, for a zip, recurses through WalkArchive and ScanArchiveEntry
 * before it reports the object itself. Act then disinfects or deletes a top-level file when its
 * own bytes matched. The abort flag and the archive budget are shared by an object and everything
 * nested in it, so BeginObject has to run before each top-level ScanSource and not for members.
 */
#include "ThreatScannerObject.h"

#include <algorithm>
#include <cwctype>

#include "FileByHandle.h"
#include "SystemAreas.h"
#include "ZipArchive.h"
#include "ZynHandle.h"

namespace scanengine {

namespace {

// This is also the limit for nested archives: a larger member is scanned as a stream and its own
// members are not visited.
constexpr size_t kMaxInMemoryEntry = 16u << 20;  // archive members held whole (and opened when archives)
constexpr int kMaxDisinfectRounds = 8;

[[noreturn]] void ThrowBadArgument() { throw new ThreatScannerException(kEngineErrorBadArgument, L"bad argument"); }

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(towlower(c));
  return text;
}

std::wstring FileNameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::vector<std::wstring> SplitList(const std::wstring& text) {
  std::vector<std::wstring> items;
  size_t start = 0;
  // Blank and empty items drop out: "exe; com;;" gives "exe" and "com". For an all-blank item the
  // first erase removes everything, and the second then starts at npos + 1, which is 0.
  while (start <= text.size()) {
    size_t end = text.find(L';', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring item = text.substr(start, end - start);
    item.erase(0, item.find_first_not_of(L" \t"));
    item.erase(item.find_last_not_of(L" \t") + 1);
    if (!item.empty()) items.push_back(item);
    start = end + 1;
  }
  return items;
}

// The four bytes are the signature of a zip local file header, so only data that starts with a
// member counts as an archive.
bool IsZipHead(const std::string& head) { return head.size() >= 4 && head.compare(0, 4, "PK\x03\x04", 4) == 0; }

bool IsDriveRoot(const std::wstring& path) {
  return path.size() == 3 && iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\';
}

// Reads or writes at an offset whatever the handle's mode (an overlapped one is waited for).
bool TransferAt(HANDLE file, uint64_t offset, void* data, DWORD length, DWORD& done, bool write) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  // GetOverlappedResult waits on this event when the handle is overlapped. The offset in the
  // structure is also honoured by a synchronous handle, so one path serves both.
  const ZynKernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  at.hEvent = event.Get();
  done = 0;
  const BOOL started = write ? WriteFile(file, data, length, &done, &at) : ReadFile(file, data, length, &done, &at);
  if (started) return true;
  // Reading at the end of the file counts as success with no bytes done; for a write the same
  // error is a failure.
  if (GetLastError() == ERROR_HANDLE_EOF) return !write;
  if (GetLastError() != ERROR_IO_PENDING) return false;
  return GetOverlappedResult(file, &at, &done, TRUE) || (!write && GetLastError() == ERROR_HANDLE_EOF);
}

// Removes the bytes [start, end) from the file held by `file` (its file pointer put back);
// something of it must stay.
bool CutRange(HANDLE file, uint64_t start, uint64_t end) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return false;
  const uint64_t total = static_cast<uint64_t>(size.QuadPart);
  // An empty range, one that reaches past the end and one that covers the whole file are refused
  // before anything is written.
  if (start >= end || end > total || end - start == total) return false;
  std::vector<char> buffer(ObjectScanner::kChunkBytes);
  // The tail moves down from front to back, so a write lands only on bytes already read. Cutting
  // [20, 30) from 100 bytes moves 30..99 to 20..89, and the file then ends at 90.
  for (uint64_t from = end; from < total;) {
    DWORD got = 0, written = 0;
    if (!TransferAt(file, from, buffer.data(), static_cast<DWORD>(buffer.size()), got, false) || got == 0) return false;
    if (!TransferAt(file, from - (end - start), buffer.data(), got, written, true) || written != got) return false;
    from += got;
  }
  const LARGE_INTEGER zero{};
  LARGE_INTEGER pointer{};
  if (!SetFilePointerEx(file, zero, &pointer, FILE_CURRENT)) return false;
  LARGE_INTEGER newEnd;
  newEnd.QuadPart = static_cast<LONGLONG>(total - (end - start));
  const bool cut = SetFilePointerEx(file, newEnd, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  SetFilePointerEx(file, pointer, nullptr, FILE_BEGIN);
  return cut;
}

// The object a result acts on: the caller's open file when it scanned one, else the path.
ZynKernelHandle OpenToChange(const std::wstring& path) {
  // The DELETE right is asked for along with write access because DeleteObjectFile marks the file
  // through this same handle.
  return ZynKernelHandle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                     nullptr));
}

bool DeleteObjectFile(HANDLE file) {
  // Windows refuses to mark a read-only file for deletion, so the attributes are reset first. The
  // answer depends on the mark alone.
  filebyhandle::SetAttributes(file, FILE_ATTRIBUTE_NORMAL);
  return filebyhandle::MarkForDeletion(file);
}

}  // namespace

ThreatScannerObject::ThreatScannerObject(std::shared_ptr<const SignatureDatabase> database,
                                         EngineTestSwitches switches)
    : m_database(std::move(database)), m_switches(std::move(switches)), m_scanner(*m_database) {}

void ThreatScannerObject::SetResultCallback(ThreatScannerResultCallback callback, void* context) {
  if (m_switches.throwOnCallbacks) m_switches.Throw(L"test switch: callbacks");
  m_resultCallback = callback;
  m_resultContext = context;
}

void ThreatScannerObject::SetTextCallback(ThreatScannerTextCallback callback, void* context) {
  if (m_switches.throwOnCallbacks) m_switches.Throw(L"test switch: callbacks");
  m_textCallback = callback;
  m_textContext = context;
}

void ThreatScannerObject::SetNumberOption(int id, int value) {
  if (id == m_switches.throwOnOption) m_switches.Throw(L"test switch: option");
  // An abort returns before m_numbers is touched, so a call from another thread does not change
  // the map while a scan reads it. The value 0 does not take an abort back; BeginObject clears it.
  if (id == kOptionAbort) {
    if (value) m_abort = true;
    return;
  }
  m_numbers[id] = value;
}

void ThreatScannerObject::SetTextOption(int id, const wchar_t* text) {
  if (id == m_switches.throwOnOption) m_switches.Throw(L"test switch: option");
  const std::wstring value = text ? text : L"";
  m_texts[id] = value;
  if (id == kTextExtensions) {
    m_extensions.clear();
    // Items are stored without leading dots and in lower case, the form IsSkipped compares with:
    // ".EXE" becomes "exe".
    for (std::wstring item : SplitList(value)) m_extensions.push_back(Lower(item.erase(0, item.find_first_not_of(L'.'))));
  } else if (id == kTextExclusions) {
    m_exclusions.clear();
    // Trailing backslashes go because IsSkipped expects the separator after the excluded text.
    // "C:\" is kept as "C:" and so covers the whole drive.
    for (std::wstring item : SplitList(value)) {
      while (!item.empty() && item.back() == L'\\') item.pop_back();
      if (!item.empty()) m_exclusions.push_back(item);
    }
  }
}

void ThreatScannerObject::GetUpdateTime(ULONGLONG* time) {
  if (!time) ThrowBadArgument();
  *time = m_database->Time();
}

void ThreatScannerObject::GetSignatureInfo(DWORD* count, ULONGLONG* time) {
  if (!count || !time) ThrowBadArgument();
  *count = m_database->Count();
  *time = m_database->Time();
}

void ThreatScannerObject::Scan(int mode, const wchar_t* target, int flag, int* verdict, int* action, BSTR* threat,
                               DWORD, const wchar_t* secondName) {
  if (!target || !verdict || !action || !threat) ThrowBadArgument();
  *threat = nullptr;
  m_stop = false;
  const std::wstring path = target;
  Result result;
  // The system target wins whatever the mode. Mode 1 reads a boot sector only for a bare root such
  // as "C:\"; with any other path it scans a file as mode 0 does.
  if (path == THREATSCANNER_SYSTEM_TARGET) result = ScanSystemAreas();
  else if (mode == kScanModePath && IsDriveRoot(path)) result = ScanBootSector(path);
  else result = ScanPath(path, path, secondName && *secondName ? secondName : path, kObjectFile, flag);
  Output(result, verdict, action, threat);
}

void ThreatScannerObject::ScanHandle(HANDLE file, const wchar_t* path, int flag, int* verdict, int* action,
                                     BSTR* threat, int) {
  if (!file || file == INVALID_HANDLE_VALUE || !verdict || !action || !threat) ThrowBadArgument();
  *threat = nullptr;
  m_stop = false;
  const std::wstring name = path ? path : L"";
  Result result;
  if (!IsSkipped(name, flag)) {
    CheckThrowSwitch(name);
    {
      HandleSource source(file);
      BeginObject();
      result = ScanSource(source, kObjectFile, name, name, 0);
      m_members.Release();
    }
    // Changes go through the caller's own handle, with no second opening. Without a name the
    // object is scanned and reported but left unchanged, whatever the callback answered.
    if (!name.empty()) Act(result, kObjectFile, file, name, name);
  }
  Output(result, verdict, action, threat);
}

ThreatScannerObject::Result ThreatScannerObject::ScanPath(const std::wstring& file, const std::wstring& reportPath,
                                                          const std::wstring& name, int kind, int flag) {
  Result result;
  if (IsSkipped(file, flag)) return result;
  CheckThrowSwitch(file);
  {
    // The inner block ends the scan handle's life before OpenToChange opens the file again, so the
    // engine does not hold both at once.
    ZynKernelHandle handle(OpenForScan(file));
    HandleSource source(handle.Get(), HandleSource::Owner::kEngine);
    BeginObject();
    result = ScanSource(source, kind, reportPath, name, 0);
    m_members.Release();
  }
  // The test is on outcome, the match in the file's own bytes. The second handle is opened only
  // for answers that ask for a change.
  if (result.outcome.verdict == kVerdictInfected && result.answer != kAnswerContinue && result.answer != kAnswerLeave &&
      result.answer != kAnswerStop) {
    const ZynKernelHandle changed(OpenToChange(file));
    Act(result, kind, changed.Get(), reportPath, name);
  }
  return result;
}

void ThreatScannerObject::BeginObject() {
  // An abort gives up one object only, so the flag is cleared for the next. The budget restarts
  // here too, which makes it a total over all nesting levels of one object.
  m_abort = false;
  m_budget.Reset();
}

ThreatScannerObject::Result ThreatScannerObject::ScanSource(RandomSource& source, int kind, const std::wstring& path,
                                                            const std::wstring& name, int depth, bool partial) {
  Result result;
  RandomChunks chunks(source);
  std::string head;
  result.outcome = m_scanner.Scan(chunks, source.Size(), m_abort, &head);
  result.verdict = result.outcome.verdict;
  result.threat = result.outcome.threat;
  Result members;
  // Data that could not be scanned is not opened as an archive. Both options count as on until
  // they are set, and the nested one matters only from depth 1.
  if (result.verdict != kVerdictNotScanned && IsZipHead(head) && depth < kMaxArchiveDepth &&
      NumberOption(kOptionArchives, true) && (depth == 0 || NumberOption(kOptionNestedArchives, true)))
    members = WalkArchive(source, path, name, depth);
  // The archive is reported for its own bytes, unless it was given up or not read to its end.
  result.limited = partial || members.limited;
  // A threat found before an abort is not hidden by it, be it in the object or in a member. A
  // limit replaces only a clean verdict.
  const bool threat = result.verdict == kVerdictInfected || members.verdict == kVerdictInfected;
  if (m_abort && !threat) result.verdict = kVerdictNotScanned;
  else if (result.limited && result.verdict == kVerdictClean) result.verdict = kVerdictLimited;
  result.answer = Report(kind, path, name, depth, result.verdict, kActionNone, result.threat);
  if (result.answer == kAnswerStop) m_stop = true;
  // Its result also tells what its members held.
  if (members.verdict == kVerdictInfected && result.verdict != kVerdictInfected) {
    // Only verdict and threat change here, after the report; outcome keeps the archive's own
    // match. A zip whose only threat is in a member therefore comes back infected, but Act neither
    // cuts nor deletes it.
    result.verdict = kVerdictInfected;
    result.threat = members.threat;
  }
  return result;
}

ThreatScannerObject::Result ThreatScannerObject::WalkArchive(RandomSource& source, const std::wstring& path,
                                                             const std::wstring& name, int depth) {
  Result worst;
  ZipArchive zip(source);
  if (!zip.IsOpen()) return worst;
  for (bool more = zip.First(); more && !m_stop && !m_abort; more = zip.Next()) {
    // The member is counted before its kind is known, so folders use up the budget too. Stopping
    // here marks the archive as limited, and a clean verdict then becomes kVerdictLimited.
    if (!m_budget.TakeMember() || m_budget.bytesLeft == 0) {
      worst.limited = true;
      break;
    }
    ZipEntry entry;
    if (!zip.Current(entry)) break;
    if (entry.directory) continue;
    // Names grow with the nesting: c.exe in b.zip in a.zip is reported as "a.zip=>b.zip=>c.exe" at
    // depth 2.
    Merge(worst, ScanArchiveEntry(zip, entry, path, name + L"=>" + entry.name, depth + 1));
  }
  return worst;
}

// A member is held whole when it fits the member buffer (and is opened when it is an archive),
// else scanned as it is read; either way by what it holds, within the archive budget.
ThreatScannerObject::Result ThreatScannerObject::ScanArchiveEntry(ZipArchive& zip, const ZipEntry& entry,
                                                                  const std::wstring& path, const std::wstring& name,
                                                                  int depth) {
  Result result;
  if (!OpenArchiveEntry(zip, entry)) {
    result.verdict = entry.encrypted ? kVerdictEncrypted : kVerdictDamaged;
    result.answer = Report(kObjectFile, path, name, depth, result.verdict, kActionNone, "");
    return result;
  }
  LimitedChunks data(zip.Data(), m_budget);
  size_t held = 0;
  bool ended = false;
  // Buffers are kept by depth because a nested archive is still read from its own buffer while its
  // members are loaded one level deeper. A successful read that has not ended means the member is
  // larger than the buffer.
  if (!m_members.Read(depth, data, kMaxInMemoryEntry, held, ended)) {
    zip.Close();
    result.verdict = kVerdictDamaged;
  } else if (ended) {
    zip.Close();
    BytesView member(m_members.Bytes(depth), held);
    // A read that ended because the budget ran out is passed on as partial, so ScanSource does not
    // call the member clean.
    return ScanSource(member, kObjectFile, path, name, depth, data.Cut());
  } else {
    // The bytes already expanded are put in front of the rest, so the scanner sees the member from
    // its start without a second expansion.
    PrefixedChunks rest(m_members.Bytes(depth), held, data);
    result.outcome = m_scanner.Scan(rest, entry.size, m_abort, nullptr);
    // The member has to stay open until here, since the scan was still drawing data from it.
    zip.Close();
    result.verdict = result.outcome.verdict;
    result.threat = result.outcome.threat;
    result.limited = data.Cut();
    if (result.limited && result.verdict == kVerdictClean) result.verdict = kVerdictLimited;
  }
  result.answer = Report(kObjectFile, path, name, depth, result.verdict, kActionNone, result.threat);
  return result;
}

bool ThreatScannerObject::OpenArchiveEntry(ZipArchive& zip, const ZipEntry& entry) {
  if (!entry.encrypted) return zip.Open(nullptr);
  if (!m_textCallback) return false;
  wchar_t buffer[128] = L"";
  int length = ARRAYSIZE(buffer);
  m_textCallback(kObjectFile, kTextRequestArchivePassword, buffer, &length, m_textContext);
  // The length starts at 128, so a callback that leaves it alone supplies no password. The longest
  // one accepted has 127 characters, which leaves room for the terminator.
  if (length <= 0 || length >= static_cast<int>(ARRAYSIZE(buffer))) return false;
  buffer[length] = L'\0';
  char password[256];
  // With two bytes a character, 127 characters and the terminator take 255 of the 256 bytes. A
  // conversion that does not fit answers 0, and the member stays closed.
  if (WideCharToMultiByte(CP_ACP, 0, buffer, -1, password, sizeof(password), nullptr, nullptr) <= 0) return false;
  return zip.Open(password);
}

ThreatScannerObject::Result ThreatScannerObject::ScanSystemAreas() {
  std::vector<SystemObject> objects;
  if (NumberOption(kOptionProcesses, true)) objects = ProcessImages();
  if (NumberOption(kOptionRunKeys, true)) {
    std::vector<SystemObject> programs = RunKeyPrograms();
    objects.insert(objects.end(), programs.begin(), programs.end());
  }
  Result worst;
  // Starting from clean means that Merge changes the verdict only for an infected object. With no
  // objects, or none readable, the areas are reported clean.
  worst.verdict = kVerdictClean;
  for (const SystemObject& object : objects) {
    if (m_stop) break;
    try {
      // The force flag keeps the extension list and the exclusions from hiding a program here.
      // ScanPath has already acted when Merge sees its result, so a file that was disinfected or
      // deleted does not make the areas infected.
      Merge(worst, ScanPath(object.file, THREATSCANNER_SYSTEM_TARGET, object.name, object.kind, kScanFlagForce));
    } catch (ThreatScannerException* error) {
      delete error;  // an image that cannot be read is passed over
    }
  }
  Report(kObjectFile, THREATSCANNER_SYSTEM_TARGET, THREATSCANNER_SYSTEM_TARGET, 0, worst.verdict, kActionNone,
         worst.threat);
  return worst;
}

ThreatScannerObject::Result ThreatScannerObject::ScanBootSector(const std::wstring& root) {
  // "C:\" becomes "\\.\C:", the volume itself; with the last backslash kept, the name would mean
  // its root folder.
  const std::wstring device = L"\\\\.\\" + root.substr(0, 2);
  ZynKernelHandle drive(CreateFileW(device.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
  std::string sector(512, '\0');
  DWORD got = 0;
  if (drive.IsValid() && ReadFile(drive.Get(), &sector[0], 512, &got, nullptr) && got == 512) {
    MemorySource source(std::move(sector));
    BeginObject();
    // The result goes back without passing through Act, so a boot sector is reported but not
    // changed.
    return ScanSource(source, kObjectBootSector, root, root, 0);
  }
  Result result;  // no boot sector to read (a folder mapped as a drive, no rights)
  result.answer = Report(kObjectBootSector, root, root, 0, kVerdictNotScanned, kActionNone, "");
  return result;
}

void ThreatScannerObject::Act(Result& result, int kind, HANDLE file, const std::wstring& reportPath,
                              const std::wstring& name) {
  if (result.outcome.verdict != kVerdictInfected) return;
  const int answer = result.answer;
  const bool held = file != nullptr && file != INVALID_HANDLE_VALUE;
  if (answer == kAnswerDisinfect || answer == kAnswerDisinfectOrDelete) {
    if (held && Disinfect(file, result.outcome)) {
      result.verdict = kVerdictDisinfected;
      // Deletion is tried only after disinfection has failed. If both fail, the action reads
      // kActionDisinfectFailed and the verdict stays infected.
      result.action = kActionDisinfected;
    } else if (answer == kAnswerDisinfectOrDelete && held && DeleteObjectFile(file)) {
      result.verdict = kVerdictDeleted;
      result.action = kActionDeleted;
    } else {
      result.action = kActionDisinfectFailed;
    }
  } else if (answer == kAnswerDelete) {
    const bool deleted = held && DeleteObjectFile(file);
    result.verdict = deleted ? kVerdictDeleted : kVerdictInfected;
    result.action = deleted ? kActionDeleted : kActionDeleteFailed;
  } else {
    return;
  }
  // This is a second report for the same object, now with the action taken. Its answer is not
  // used, and the depth is 0 because only top-level objects get here.
  Report(kind, reportPath, name, 0, result.verdict, result.action, result.threat);
}

// Cuts each body match out of the file and scans it again, through the one handle.
bool ThreatScannerObject::Disinfect(HANDLE file, ObjectOutcome outcome) {
  // Each round removes one match, so a file with three copies needs three rounds. A hash match has
  // no range to cut and fails at once. The outcome is a copy, which leaves the caller's result as
  // first found.
  for (int round = 0; round < kMaxDisinfectRounds && outcome.bodyMatch; ++round) {
    if (!CutRange(file, outcome.matchStart, outcome.matchEnd)) return false;
    HandleSource source(file);
    RandomChunks chunks(source);
    outcome = m_scanner.Scan(chunks, source.Size(), m_abort, nullptr);
    if (outcome.verdict == kVerdictClean) return true;
  }
  return false;  // another copy beyond the rounds, a hash signature, or an unreadable file
}

int ThreatScannerObject::Report(int kind, const std::wstring& path, const std::wstring& name, int depth, int verdict,
                                int action, const std::string& threat) {
  // The preset answer stands when there is no callback or it writes nothing. The text pointers
  // handed over are valid only during the call.
  int answer = kAnswerContinue;
  if (m_resultCallback)
    m_resultCallback(kind, path.c_str(), name.c_str(), depth, verdict, action, Widen(threat).c_str(), &answer,
                     m_resultContext);
  return answer;
}

bool ThreatScannerObject::IsSkipped(const std::wstring& path, int flag) const {
  if (flag & kScanFlagForce) return false;
  for (const std::wstring& excluded : m_exclusions) {
    // The match ignores case and must end at a separator: "C:\Tmp" covers "C:\tmp\a.exe" but not
    // "C:\Tmpfile.exe".
    if (path.size() >= excluded.size() && CompareStringOrdinal(path.c_str(), static_cast<int>(excluded.size()),
                                                               excluded.c_str(), static_cast<int>(excluded.size()),
                                                               TRUE) == CSTR_EQUAL &&
        (path.size() == excluded.size() || path[excluded.size()] == L'\\'))
      return true;
  }
  if (m_extensions.empty()) return false;
  const std::wstring name = FileNameOf(path);
  const size_t dot = name.rfind(L'.');
  // Once an extension list is set, names without a dot are skipped. Only the last extension
  // counts, so "a.tar.gz" is judged by "gz". Archive members do not pass through this filter.
  if (dot == std::wstring::npos) return true;
  return std::find(m_extensions.begin(), m_extensions.end(), Lower(name.substr(dot + 1))) == m_extensions.end();
}

void ThreatScannerObject::CheckThrowSwitch(const std::wstring& path) const {
  if (!m_switches.throwOnScan.empty() && lstrcmpiW(FileNameOf(path).c_str(), m_switches.throwOnScan.c_str()) == 0)
    m_switches.Throw(L"test switch: scan");
}

bool ThreatScannerObject::NumberOption(int id, bool fallback) const {
  const auto it = m_numbers.find(id);
  return it == m_numbers.end() ? fallback : it->second != 0;
}

void ThreatScannerObject::Merge(Result& into, const Result& from) {
  // The first threat found keeps its name. Otherwise the first verdict other than
  // kVerdictNotScanned stays, so a clean member followed by an encrypted one leaves clean. The
  // limited mark is kept once set.
  into.limited = into.limited || from.limited;
  if (from.verdict == kVerdictInfected && into.verdict != kVerdictInfected) {
    into.verdict = kVerdictInfected;
    into.threat = from.threat;
  } else if (into.verdict == kVerdictNotScanned) {
    into.verdict = from.verdict;
  }
}

void ThreatScannerObject::Output(const Result& result, int* verdict, int* action, BSTR* threat) {
  *verdict = result.verdict;
  *action = result.action;
  *threat = result.threat.empty() ? nullptr : SysAllocString(Widen(result.threat).c_str());
}

}  // namespace scanengine
