/*
 * Records a failure in the calling thread's node and throws its kind. A raise looks up the node,
 * clears its record, fills in kind, code, message and UTC time, then throws; the query functions
 * later read the same record. System errors add Windows' own text to the caller's. A lookup that
 * gives no node is reported as ZBE_MEM, except by ZBThrowOutOfMemory. The node's text buffer is
 * scratch space shared by message composing and the one-line form, so its content does not last.
 */
#include "ZBErrObj.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cwchar>

#include "ZBErrorRegistry.h"

namespace {

// One less than the record's 256-unit message, leaving room for the NUL; kNameChars does the same
// for the 32-unit names.
constexpr int kMessageChars = 255;
constexpr int kNameChars = 31;
// Uses the field order of ZBGetLastErrorText; the date is constant, not the time of the failure.
constexpr wchar_t kNoRecordLine[] = L"0|2008-10-08|15:04:02|ZBErrObj|1||MEM|1|获取错误对象的TLS地址失败";
constexpr const wchar_t* kKindTexts[] = {L"NON", L"SYS", L"CRT", L"APP", L"EXP", L"MEM"};

const wchar_t* KindText(THREADERRORTYPE kind) {
  return kind >= ZBE_NON && kind <= ZBE_MEM ? kKindTexts[kind] : L"";
}

// The thread's node, leaving the thread's last error and errno as they were.
ZBErrorNode* LookupPreserving() {
  const DWORD lastError = GetLastError();
  const int savedErrno = errno;
  ZBErrorNode* node = ZBErrorRegistry::GetThreadRecord();
  errno = savedErrno;
  SetLastError(lastError);
  return node;
}

// Steps shared by both raises: clear the record and note where the raise came from.
ZBErrorRecord& BeginRecord(ZBErrorNode* node, const char* sourcePath, unsigned line) {
  ZBErrorRecord& record = node->record;
  record = ZBErrorRecord{};
  const char* name = sourcePath ? sourcePath : "";
  for (const char* p = name; *p; ++p) {
    if (*p == '\\' || *p == '/') name = p + 1;
  }
  int i = 0;
  // Widening through unsigned char keeps bytes above 0x7F from being sign-extended.
  for (; i < kNameChars && name[i]; ++i) record.source[i] = static_cast<unsigned char>(name[i]);
  record.source[i] = 0;
  record.line = line;
  return record;
}

void CopyName(WCHAR (&target)[32], const wchar_t* name) {
  wcsncpy(target, name, kNameChars);
  target[kNameChars] = 0;
}

// The message DLL whose table describes `code`, or null.
const wchar_t* MessageDllFor(DWORD code) {
  if (code >= 12000 && code <= 12174) return L"wininet.dll";
  // Bits 16 to 28 cover an HRESULT's facility: 0xC00E0003 gives 14.
  if (((code >> 16) & 0x1FFF) == 14) return L"mqutil.dll";
  if (code >= 2100 && code <= 2999) return L"netmsg.dll";
  return nullptr;
}

// The system's one-line text for a Win32 error code; fills the record's module field.
class SystemText {
 public:
  SystemText(DWORD code, ZBErrorRecord& record) {
    if (code == 0) {
      m_text = L"操作成功完成";
      return;
    }
    const wchar_t* dll = MessageDllFor(code);
    if (dll) {
      m_module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_AS_DATAFILE);
      // The name is recorded even if loading failed; the text then comes from the system table
      // alone.
      CopyName(record.module, dll);
    }
    // With both sources set, the module's table is searched before the system's. Inserts are
    // ignored because no arguments are passed for them.
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
    if (m_module) flags |= FORMAT_MESSAGE_FROM_HMODULE;
    if (FormatMessageW(flags, m_module, code, 0, reinterpret_cast<LPWSTR>(&m_buffer), 0, nullptr) && m_buffer) {
      m_buffer[wcscspn(m_buffer, L"\r\n")] = 0;
      m_text = m_buffer;
    } else {
      m_text = L"无系统错误信息";
    }
  }
  ~SystemText() {
    if (m_buffer) LocalFree(m_buffer);
    if (m_module) FreeLibrary(m_module);
  }
  SystemText(const SystemText&) = delete;
  SystemText& operator=(const SystemText&) = delete;
  const wchar_t* Get() const { return m_text; }

 private:
  HMODULE m_module = nullptr;
  wchar_t* m_buffer = nullptr;
  const wchar_t* m_text = L"";
};

// Characters the formatted text needs, or -1 for a bad format.
int FormattedLength(const wchar_t* format, va_list args) {
  // Measuring consumes a va_list, and FormatMessageText still has to format with args afterwards.
  va_list copy;
  va_copy(copy, args);
  const int length = _vscwprintf(format, copy);
  va_end(copy);
  return length;
}

// Formats at most kMessageChars characters into `target`; answers whether the text fitted.
bool FormatMessageText(WCHAR* target, const wchar_t* format, va_list args) {
  const int needed = FormattedLength(format, args);
  if (needed < 0) {
    target[0] = 0;
    return false;
  }
  _vsnwprintf(target, kMessageChars, format, args);
  // _vsnwprintf adds no NUL when the text fills the limit. For needed = 300 the first 255
  // characters are kept and the answer is false.
  target[needed < kMessageChars ? needed : kMessageChars] = 0;
  return needed <= kMessageChars;
}

// The caller's text, "--" and as much of the system text as fits in 255 characters; a caller's
// text that does not fit leaves the message empty.
void ComposeSysMessage(ZBErrorNode* node, const wchar_t* format, va_list args, const wchar_t* systemText) {
  ZBErrorRecord& record = node->record;
  if (!FormatMessageText(node->text, format, args)) {
    record.message[0] = 0;
    record.truncated = 1;
    return;
  }
  wcscpy(record.message, node->text);
  size_t used = wcslen(record.message);
  // A 250-character text leaves room for 5; the dashes take 2, so three characters of system text
  // fit and a longer one sets truncated.
  size_t room = kMessageChars - used;
  if (room < 2) {
    record.truncated = 1;
    return;
  }
  wcscat(record.message, L"--");
  room -= 2;
  if (room == 0) {
    record.truncated = 1;
    return;
  }
  const size_t systemLength = wcslen(systemText);
  const size_t take = systemLength < room ? systemLength : room;
  wcsncat(record.message, systemText, take);
  if (take < systemLength) record.truncated = 1;
}

}  // namespace

void ZBThrowSysError(const char* sourcePath, unsigned line, const wchar_t* format, ...) {
  // Read first, before another call can replace the failing call's code.
  const DWORD code = GetLastError();
  ZBErrorNode* node = LookupPreserving();
  if (!node) throw ZBE_MEM;
  ZBErrorRecord& record = BeginRecord(node, sourcePath, line);
  record.kind = ZBE_SYS;
  record.code = static_cast<LONG>(code);
  {
    SystemText systemText(code, record);
    va_list args;
    va_start(args, format);
    ComposeSysMessage(node, format, args, systemText.Get());
    va_end(args);
    GetSystemTime(&record.time);
  }
  // Done after the block, because freeing the system text can change the last error; whoever
  // catches still finds the original code.
  SetLastError(code);
  throw ZBE_SYS;
}

void ZBThrowAppError(const char* sourcePath, unsigned line, LONG code, const wchar_t* format, ...) {
  ZBErrorNode* node = LookupPreserving();
  if (!node) throw ZBE_MEM;
  ZBErrorRecord& record = BeginRecord(node, sourcePath, line);
  record.kind = ZBE_APP;
  record.code = code;
  va_list args;
  va_start(args, format);
  // Unlike in ComposeSysMessage, an overlong text is kept, cut to 255 characters.
  if (!FormatMessageText(record.message, format, args)) record.truncated = 1;
  va_end(args);
  GetSystemTime(&record.time);
  throw ZBE_APP;
}

void ZBThrowOutOfMemory(const char* sourcePath, unsigned line) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  // Either kind thrown here leaves as ZBE_SYS, even ZBE_MEM; ZBThrowAllocationFailure lets ZBE_MEM
  // through.
  try {
    ZBThrowSysError(sourcePath, line, L"内存空间不足");
  } catch (THREADERRORTYPE) {
    throw ZBE_SYS;
  }
}

void ZBThrowAllocationFailure(const char* sourcePath, unsigned line) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  ZBThrowSysError(sourcePath, line, L"申请内存失败");
}

// The record is not refilled, so it keeps the source and line of the raise that filled it.
void ZBRethrowLastError() { throw ZBGetLastErrorKind(); }

THREADERRORTYPE ZBGetLastErrorKind() {
  ZBErrorNode* node = LookupPreserving();
  return node ? node->record.kind : ZBE_MEM;
}

THREADERRORTYPE ZBGetLastErrorText(LONG* code, wchar_t* text) {
  ZBErrorNode* node = LookupPreserving();
  if (!node) {
    if (code) *code = 1;
    if (text) wcscpy(text, kNoRecordLine);
    return ZBE_MEM;
  }
  ZBErrorRecord& record = node->record;
  // The bar separates the fields below, so it must not occur in the message; the stored record
  // itself is changed.
  for (WCHAR& c : record.message) {
    if (c == L'|') c = L' ';
  }
  const SYSTEMTIME& t = record.time;
  constexpr int kLineChars = ZB_ERROR_TEXT_CHARS - 1;
  _snwprintf(node->text, kLineChars, L"%1d|%04hu-%02hu-%02hu|%02hu:%02hu:%02hu|%ls|%d|%ls|%ls|%d|%ls",
             static_cast<int>(record.truncated), t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
             record.source, static_cast<int>(record.line), record.module, KindText(record.kind),
             static_cast<int>(record.code), record.message);
  node->text[kLineChars] = 0;
  if (code) *code = record.code;
  if (text) wcscpy(text, node->text);
  return record.kind;
}
