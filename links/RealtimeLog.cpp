/*
 * Appends detections to the real-time day file and reads such files back into a map ordered by
 * time. Append and ReadDayFile both open the file and run SeekToEndMarker, which walks the records
 * with MeasureRecord, before they rewind to the head word. Append then raises the count and writes
 * the new record over the old end marker, with a new marker behind it. ReadDayFile goes by the
 * record heads and not by the count, and LoadAll repeats it for each day file in the folder.
 */
#include "RealtimeLog.h"

#include <cstring>
#include <vector>

#include <afxfile.h>

#include "ProtectSettings.h"

namespace {

// The value is even, so a cut text ends on a whole UTF-16 unit: 65534 bytes are 32767 characters.
constexpr DWORD kMaxShortText = 0xFFFE;  // the byte lengths of path and threat are 16-bit

#pragma pack(push, 1)
struct RecordHead {
  DWORD high;
  DWORD low;
  DWORD outcomeBytes;
  WORD pathBytes;
  WORD threatBytes;
};
#pragma pack(pop)
static_assert(sizeof(RecordHead) == 16, "record head is 16 bytes");

void AppendBytes(std::vector<BYTE>& out, const void* bytes, size_t count) {
  const BYTE* begin = static_cast<const BYTE*>(bytes);
  out.insert(out.end(), begin, begin + count);
}

// The UTF-16 bytes of a text, cut to `limit` bytes (whole characters).
DWORD TextBytes(const CString& text, DWORD limit) {
  // With the limit 65534, a text of 40000 characters (80000 bytes) is cut to 65534 bytes, and one
  // of 100 characters gives 200.
  const DWORD bytes = text.GetLength() * sizeof(wchar_t);
  return bytes <= limit ? bytes : limit & ~1u;
}

// A real-time record: its 16-byte head and the three texts whose lengths the head gives.
DWORD MeasureRecord(LogFile& file, DWORD remaining) {
  RecordHead head;
  DWORD read = 0;
  if (remaining < sizeof(head) || !file.Read(&head, sizeof(head), &read) || read != sizeof(head)) return 0;
  // Summed in 64 bits, because outcomeBytes alone can nearly fill 32 bits and a wrapped sum would
  // pass the check below. Texts of 8, 20 and 6 bytes give 16 + 34 = 50; 0 means that no whole
  // record lies here.
  const ULONGLONG length = ULONGLONG(sizeof(head)) + head.outcomeBytes + head.pathBytes + head.threatBytes;
  return length <= remaining ? static_cast<DWORD>(length) : 0;
}

bool FolderExists(const CString& path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

RealtimeLogRecord& RealtimeLogRecord::Assign(const FILETIME& head, const RealtimeLogRecord& value) {
  // The file time comes from `head` and not from value.fileTime, which ReadDayFile leaves zero.
  fileTime = head;
  time = value.time;
  outcome = value.outcome;
  path = value.path;
  threat = value.threat;
  return *this;
}

namespace RealtimeLog {

CString GetFolderPath() { return GetModuleFolder() + L"Log\\RealtimeProtectLog"; }

CString TodayPath() {
  // CreateDirectoryW makes one level at a time, so the log root has to come before the folder. The
  // results are ignored because an existing folder also counts as a failure.
  CreateDirectoryW(GetLogRootPath(), nullptr);
  const CString folder = GetFolderPath();
  CreateDirectoryW(folder, nullptr);
  SYSTEMTIME today;
  GetLocalTime(&today);
  return folder + L"\\" + DayLog::FileNameOf(today);
}

BOOL SeekToEndMarker(LogFile& file) { return DayLog::SeekToEndMarker(file, MeasureRecord); }

BOOL Append(const CString& path, const RealtimeLogRecord& record) {
  LogFile file(path);
  if (!file.Open()) return FALSE;
  SeekToEndMarker(file);
  DWORD count = 0, done = 0;
  // A file without a readable head word starts at 0, so the record below becomes number 1.
  if (!file.Rewind() || !file.Read(&count, sizeof(count), &done) || done != sizeof(count))
    count = 0;
  ++count;

  FILETIME fileTime = {};
  SystemTimeToFileTime(&record.time, &fileTime);
  const DWORD outcomeBytes = TextBytes(record.outcome, 0xFFFFFFFE);
  const DWORD pathBytes = TextBytes(record.path, kMaxShortText);
  const DWORD threatBytes = TextBytes(record.threat, kMaxShortText);
  // High half first, the reverse of FILETIME's own member order.
  const RecordHead head = {fileTime.dwHighDateTime, fileTime.dwLowDateTime, outcomeBytes,
                           static_cast<WORD>(pathBytes), static_cast<WORD>(threatBytes)};
  // The record and the marker behind it go out in one write.
  std::vector<BYTE> bytes;
  AppendBytes(bytes, &head, sizeof(head));
  AppendBytes(bytes, static_cast<LPCWSTR>(record.outcome), outcomeBytes);
  AppendBytes(bytes, static_cast<LPCWSTR>(record.path), pathBytes);
  AppendBytes(bytes, static_cast<LPCWSTR>(record.threat), threatBytes);
  AppendBytes(bytes, &kDayLogEndMarker, sizeof(kDayLogEndMarker));

  // The count is written before the record. The step back of four bytes puts the record where the
  // old marker stood, and the chain stops at the first failure.
  return file.Rewind() && file.Write(&count, sizeof(count), &done) && file.Seek(-4, FILE_END) &&
         file.Write(bytes.data(), static_cast<DWORD>(bytes.size()), &done);
}

BOOL ReadHead(BYTE (&head)[16], LogFile& file) {
  DWORD read = 0;
  return file.Read(head, sizeof(head), &read) && read == sizeof(head);
}

// Adds to whatever the map already holds, so reading the same file twice gives its records twice.
// A damaged record ends the loop, but those before it stay and the result is still TRUE.
BOOL ReadDayFile(const CString& path, RealtimeLogMap& records) {
  LogFile file(path);
  if (!file.Open()) return FALSE;
  SeekToEndMarker(file);
  DWORD count = 0, read = 0;
  file.Rewind();
  // Read only to step over the head word to the first record; the loop ends when no full 16-byte
  // head is left, as at the end marker.
  file.Read(&count, sizeof(count), &read);
  BYTE bytes[16];
  while (ReadHead(bytes, file)) {
    RecordHead head;
    std::memcpy(&head, bytes, sizeof(head));
    // The texts lie before the end marker; a length beyond that is a damaged record.
    const ULONGLONG textBytes = ULONGLONG(head.outcomeBytes) + head.pathBytes + head.threatBytes;
    const DWORD remaining = file.Remaining();
    // The first test keeps the unsigned subtraction in the second from wrapping when less than a
    // marker is left.
    if (remaining < sizeof(kDayLogEndMarker) || textBytes > remaining - sizeof(kDayLogEndMarker))
      break;
    RealtimeLogRecord value = {};
    if (!LogFile::ReadString(value.outcome, head.outcomeBytes, file) ||
        !LogFile::ReadString(value.path, head.pathBytes, file) ||
        !LogFile::ReadString(value.threat, head.threatBytes, file))
      break;
    const FILETIME fileTime = {head.low, head.high};
    FileTimeToSystemTime(&fileTime, &value.time);
    RealtimeLogRecord record;
    record.Assign(fileTime, value);
    // Halves 1 and 2 give the key 0x100000002, so the high half decides the order first.
    records.emplace((ULONGLONG(head.high) << 32) | head.low, record);
  }
  return TRUE;
}

BOOL LoadAll(RealtimeLogMap& records) {
  const CString folder = GetFolderPath();
  if (!FolderExists(folder)) return FALSE;
  CFileFind finder;
  for (BOOL more = finder.FindFile(folder + L"\\*.log"); more;) {
    // FindNextFile has to run before the finder's details can be read, and it already returns 0
    // for the last file. Its result therefore only decides about the next round.
    more = finder.FindNextFile();
    if (!finder.IsDirectory() && DayLog::IsDayFileName(finder.GetFileName()))
      ReadDayFile(finder.GetFilePath(), records);
  }
  return TRUE;
}

}  // namespace RealtimeLog
