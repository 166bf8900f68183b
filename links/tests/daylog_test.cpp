// The real-time protection day log in a staged program folder: appended records byte for byte
// against a hand-made day file, reading back, the repair of a file cut short, damaged lengths
// and the folder walk; LogFile's buffered reads underneath.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "ProtectSettings.h"
#include "RealtimeLog.h"
#include "golden.h"

namespace {

using zyntest::ReadBytes;
using linkstest::ReadGolden;
using zyntest::WriteBytes;

// data/20261221.log was made with (ft = 100-ns steps since 1601 of the local time):
//   ft = lambda dt: (dt - datetime.datetime(1601,1,1)) // datetime.timedelta(microseconds=1) * 10
//   rec = lambda dt,o,p,t: struct.pack("<IIIHH", ft(dt)>>32, ft(dt)&0xFFFFFFFF,
//   *(len(x.encode("utf-16-le"))
//         for x in (o,p,t))) + b"".join(x.encode("utf-16-le") for x in (o,p,t))
//   open("20261221.log","wb").write(struct.pack("<I",2) +
//   rec(datetime.datetime(2026,12,21,10,20,30,456000),
//         "已清除","C:\\测试\\eicar.com","EICAR-Test-File") +
//         rec(datetime.datetime(2026,12,21,10,21,0), "文件已删除","C:\\b.exe","") +
//         struct.pack("<I",0xFFFFFFFF))
RealtimeLogRecord Record(WORD minute, WORD second, WORD milliseconds, const wchar_t* outcome,
                         const wchar_t* path, const wchar_t* threat) {
  RealtimeLogRecord record = {};
  record.time = SYSTEMTIME{2026, 12, 1, 21, 10, minute, second, milliseconds};
  record.outcome = outcome;
  record.path = path;
  record.threat = threat;
  return record;
}

const RealtimeLogRecord kFirst =
    Record(20, 30, 456, L"\x5df2\x6e05\x9664", L"C:\\\x6d4b\x8bd5\\eicar.com",
           L"EICAR-Test-File");  // 已清除, C:\测试\eicar.com
const RealtimeLogRecord kSecond =
    Record(21, 0, 0, L"\x6587\x4ef6\x5df2\x5220\x9664", L"C:\\b.exe", L"");  // 文件已删除

std::wstring Path(const CString& path) { return static_cast<LPCWSTR>(path); }

// Deletes the files of the real-time log folder.
void EmptyLogFolder() {
  WIN32_FIND_DATAW found;
  const CString folder = RealtimeLog::GetFolderPath();
  HANDLE search = FindFirstFileW(folder + L"\\*", &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do DeleteFileW(folder + L"\\" + found.cFileName);
  while (FindNextFileW(search, &found));
  FindClose(search);
}

class DayLogTest : public ::testing::Test {
 protected:
  void SetUp() override { m_day = RealtimeLog::TodayPath(); }
  void TearDown() override { EmptyLogFolder(); }

  CString m_day;
};

void ExpectSame(const RealtimeLogRecord& actual, const RealtimeLogRecord& expected) {
  EXPECT_EQ(std::memcmp(&actual.time, &expected.time, sizeof(SYSTEMTIME)), 0);
  EXPECT_EQ(actual.outcome, expected.outcome);
  EXPECT_EQ(actual.path, expected.path);
  EXPECT_EQ(actual.threat, expected.threat);
  FILETIME fileTime;
  SystemTimeToFileTime(&expected.time, &fileTime);
  EXPECT_EQ(actual.fileTime.dwHighDateTime, fileTime.dwHighDateTime);
  EXPECT_EQ(actual.fileTime.dwLowDateTime, fileTime.dwLowDateTime);
}

TEST_F(DayLogTest, AppendWritesTheGoldenFileAndReadingGivesTheRecordsBack) {
  EXPECT_TRUE(m_day.Find(RealtimeLog::GetFolderPath() + L"\\") == 0);
  ASSERT_TRUE(RealtimeLog::Append(m_day, kFirst));
  const std::string golden = ReadGolden("20261221.log");
  const std::string first = ReadBytes(Path(m_day));
  EXPECT_EQ(first.size(), 8u + 16u + 6u + 30u + 30u);  // head 1, one record, one end marker
  EXPECT_EQ(first.substr(0, 4), std::string("\x01\0\0\0", 4));
  EXPECT_EQ(first.substr(4), golden.substr(4, first.size() - 8) + std::string(4, '\xff'));

  ASSERT_TRUE(RealtimeLog::Append(m_day, kSecond));
  EXPECT_EQ(ReadBytes(Path(m_day)), golden);

  RealtimeLogMap records;
  ASSERT_TRUE(RealtimeLog::ReadDayFile(m_day, records));
  ASSERT_EQ(records.size(), 2u);
  ExpectSame(records.begin()->second, kFirst);
  ExpectSame(records.rbegin()->second, kSecond);  // an empty threat name reads back empty
}

// The main program reading the day file, or a second writer, holds it for a moment: an append
// meanwhile waits for it and its record is kept; a file held on and on fails the append.
TEST_F(DayLogTest, AnAppendWaitsForAReaderHoldingTheFile) {
  ASSERT_TRUE(RealtimeLog::Append(m_day, kFirst));
  LogFile reader(m_day);
  ASSERT_TRUE(reader.Open());
  BOOL appended = FALSE;
  std::thread writer([&] { appended = RealtimeLog::Append(m_day, kSecond); });
  Sleep(200);  // the writer meets the held file
  reader.Close();
  writer.join();
  EXPECT_TRUE(appended);
  RealtimeLogMap records;
  ASSERT_TRUE(RealtimeLog::ReadDayFile(m_day, records));
  EXPECT_EQ(records.size(), 2u);

  ASSERT_TRUE(reader.Open());
  EXPECT_FALSE(RealtimeLog::Append(m_day, kSecond));
}

// A day file cut short (a crash or a full disk in the middle of an append) keeps its head word and
// every complete record: they are read, and the next record is appended after them.
TEST_F(DayLogTest, AFileCutBeforeItsEndMarkerKeepsEveryCompleteRecord) {
  const std::string golden = ReadGolden("20261221.log");
  const size_t secondAt = 4 + 16 + 6 + 30 + 30;
  const std::string marker(4, '\xff');
  const std::string body = golden.substr(0, golden.size() - 4);  // head 2 and both records
  const struct {
    const char* what;
    std::string bytes;
    size_t records;
    std::string kept;  // the file after the repair
  } cut[] = {
      {"too short for a head", std::string("\x01\0\0", 3), 0,
       std::string("\0\0\0\0", 4) + marker},
      {"a head and no record", std::string("\x05\0\0\0garbage-bytes-here", 22), 0,
       std::string("\x05\0\0\0", 4) + marker},
      {"cut just before the marker", body, 2, golden},
      {"cut inside the second record", body.substr(0, body.size() - 10), 1,
       golden.substr(0, secondAt) + marker},
      {"cut inside the second record's head", body.substr(0, secondAt + 7), 1,
       golden.substr(0, secondAt) + marker},
  };
  for (const auto& file : cut) {
    WriteBytes(Path(m_day), file.bytes);
    RealtimeLogMap records;
    EXPECT_TRUE(RealtimeLog::ReadDayFile(m_day, records)) << file.what;
    EXPECT_EQ(records.size(), file.records) << file.what;
    if (file.records > 0) ExpectSame(records.begin()->second, kFirst);
    EXPECT_EQ(ReadBytes(Path(m_day)), file.kept) << file.what;

    WriteBytes(Path(m_day), file.bytes);
    ASSERT_TRUE(RealtimeLog::Append(m_day, kSecond)) << file.what;
    std::string appended = file.kept;
    appended[0] = static_cast<char>(appended[0] + 1);  // the head counts the appended record
    appended.replace(appended.size() - 4, 4, golden.substr(secondAt));
    EXPECT_EQ(ReadBytes(Path(m_day)), appended) << file.what;
    records.clear();
    EXPECT_TRUE(RealtimeLog::ReadDayFile(m_day, records)) << file.what;
    EXPECT_EQ(records.size(), file.records + 1) << file.what;
  }
}

TEST_F(DayLogTest, LengthBeyondTheFileEndsTheReadingAndKeepsEarlierRecords) {
  std::string bytes = ReadGolden("20261221.log");
  bytes.resize(bytes.size() - 4);
  // A third record head that claims 0x7FFFFFF0 bytes of outcome text.
  bytes += std::string("\0\0\0\0\0\0\0\0\xf0\xff\xff\x7f\x02\0\x02\0", 16) + "abcd";
  bytes += std::string(4, '\xff');
  WriteBytes(Path(m_day), bytes);
  RealtimeLogMap records;
  ASSERT_TRUE(RealtimeLog::ReadDayFile(m_day, records));
  ASSERT_EQ(records.size(), 2u);
  ExpectSame(records.rbegin()->second, kSecond);
}

TEST_F(DayLogTest, LoadAllReadsOnlyDayFilesOfTheFolder) {
  const CString folder = RealtimeLog::GetFolderPath() + L"\\";
  WriteBytes(Path(folder + L"20261221.log"), ReadGolden("20261221.log"));
  WriteBytes(Path(folder + L"2026122.log"), ReadGolden("20261221.log"));  // 11 characters
  WriteBytes(Path(folder + L"20261221.bak"), ReadGolden("20261221.log"));
  RealtimeLogMap records;
  ASSERT_TRUE(RealtimeLog::LoadAll(records));
  EXPECT_EQ(records.size(), 2u);

  EmptyLogFolder();
  RemoveDirectoryW(RealtimeLog::GetFolderPath());
  EXPECT_FALSE(RealtimeLog::LoadAll(records));
  m_day = RealtimeLog::TodayPath();  // makes the folders again
  EXPECT_EQ(GetFileAttributesW(RealtimeLog::GetFolderPath()) & FILE_ATTRIBUTE_DIRECTORY,
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

TEST(LogFileTest, ReadsThroughTheBufferUpToTheSizeAtOpening) {
  const CString path = GetModuleFolder() + L"buffered.bin";
  std::string bytes(10000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  WriteBytes(Path(path), bytes);
  LogFile file(path);
  ASSERT_TRUE(file.Open());
  std::string head(3, '\0'), rest(9000, '\0');
  DWORD read = 0;
  ASSERT_TRUE(file.Read(&head[0], 3, &read));
  EXPECT_EQ(read, 3u);
  ASSERT_TRUE(file.Read(&rest[0], 9000, &read));  // more than the buffer holds
  EXPECT_EQ(read, 9000u);
  EXPECT_EQ(head + rest, bytes.substr(0, 9003));
  EXPECT_EQ(file.Remaining(), 997u);

  // Bytes written after opening are not read; what is left comes short, then nothing.
  ASSERT_TRUE(file.Seek(0, FILE_END));
  DWORD written = 0;
  ASSERT_TRUE(file.Write("tail", 4, &written));
  ASSERT_TRUE(file.Seek(9003, FILE_BEGIN));
  std::string end(2000, '\0');
  ASSERT_TRUE(file.Read(&end[0], 2000, &read));
  EXPECT_EQ(read, 997u);
  ASSERT_TRUE(file.Read(&end[0], 10, &read));
  EXPECT_EQ(read, 0u);
  file.Close();
  DeleteFileW(path);
}

}  // namespace
