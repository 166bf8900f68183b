/*
 * Exercises binary files, ANSI text files and folder searches on real files, so sharing, access
 * and end-of-file results come from the system. Each test works in a new folder that SetUp creates
 * and TearDown deletes with its contents. WriteBytes and ReadBytes use plain CFile, so the text
 * tests can compare exact bytes without the line handling of CStdioFile. ThrownCause turns a
 * thrown CFileException* into a number that can be compared.
 */
#include <afx.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "test_strings.h"

namespace {

// A fresh folder with a Chinese name under the temporary folder, removed with its files.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    // GetTempPathW ends its result with a backslash, so the format adds none. The process id and
    // tick count keep runs from meeting in one folder.
    m_dir.Format(L"%s文件测试_%lu_%lu", temp, GetCurrentProcessId(), GetTickCount());
    ASSERT_TRUE(CreateDirectoryW(m_dir, nullptr));
  }
  void TearDown() override { RemoveTree(m_dir); }

  // Works depth first, because RemoveDirectoryW removes only empty folders.
  static void RemoveTree(const CString& dir) {
    CFileFind find;
    BOOL more = find.FindFile(dir + L"\\*");
    while (more) {
      // FALSE here still leaves a last entry to handle, so the loop tests the answer only after
      // the body has used that entry.
      more = find.FindNextFile();
      // Following "." or ".." would recurse into this folder again or climb out of it.
      if (find.IsDots()) continue;
      if (find.IsDirectory())
        RemoveTree(find.GetFilePath());
      else
        DeleteFileW(find.GetFilePath());
    }
    // An open search handle can keep the folder from being removed, so the search ends first.
    find.Close();
    RemoveDirectoryW(dir);
  }

  CString Path(LPCTSTR name) const { return m_dir + L"\\" + name; }

  void WriteBytes(LPCTSTR name, const std::string& bytes) const {
    // No share flag means exclusive use; the destructor closes the file on return, which lets the
    // test reopen it with any share mode.
    CFile file(Path(name), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  }

  std::string ReadBytes(LPCTSTR name) const {
    CFile file(Path(name), CFile::modeRead | CFile::shareDenyNone);
    std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_EQ(file.Read(&bytes[0], static_cast<UINT>(bytes.size())), bytes.size());
    return bytes;
  }

  CString m_dir;
};

// Runs `body` and answers the cause of the CFileException* it throws (-1 when none).
template <class F>
int ThrownCause(F&& body) {
  try {
    body();
  } catch (CFileException* e) {
    // The cause is copied out before Delete frees the exception.
    int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return -1;
}

TEST_F(FileTest, WritesSeeksAndReadsBinaryData) {
  CString name = Path(L"数据.bin");
  CFile file;
  ASSERT_TRUE(file.Open(name, CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyWrite));
  EXPECT_STREQ(file.GetFilePath(), name);
  file.Write("0123456789", 10);
  EXPECT_EQ(file.GetLength(), 10u);
  EXPECT_EQ(file.GetPosition(), 10u);
  // Four back from the end of 10 bytes is position 6, so the 16-byte read below gets only "6789".
  // The zeroed buffer supplies the NUL that EXPECT_STREQ needs.
  EXPECT_EQ(file.Seek(-4, CFile::end), 6u);
  char buffer[16] = {};
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 4u);
  EXPECT_STREQ(buffer, "6789");
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 0u);  // at the end
  file.SeekToBegin();
  EXPECT_EQ(file.Read(buffer, 3), 3u);
  EXPECT_EQ(file.SeekToEnd(), 10u);
  file.SetLength(4);
  EXPECT_EQ(file.GetLength(), 4u);
  file.Flush();
  file.Close();
  EXPECT_EQ(file.m_hFile, CFile::hFileNull);
  EXPECT_EQ(ReadBytes(L"数据.bin"), "0123");

  // modeNoTruncate keeps the content, modeCreate alone empties the file.
  ASSERT_TRUE(file.Open(name, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
  // The 4 bytes are those that SetLength left above.
  EXPECT_EQ(file.GetLength(), 4u);
  file.Close();
  ASSERT_TRUE(file.Open(name, CFile::modeCreate | CFile::modeWrite));
  EXPECT_EQ(file.GetLength(), 0u);
}

TEST_F(FileTest, OpenFailuresReportTheCause) {
  CFile file;
  CFileException error;
  EXPECT_FALSE(file.Open(Path(L"缺少.txt"), CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(error.m_lOsError, static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  EXPECT_STREQ(error.m_strFileName, Path(L"缺少.txt"));
  EXPECT_EQ(file.m_hFile, CFile::hFileNull);
  // A failed Open keeps no name in the file object; the name is found in the exception only.
  EXPECT_STREQ(file.GetFilePath(), L"");

  EXPECT_FALSE(file.Open(Path(L"无此目录\\x.txt"), CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, CFileException::badPath);
  // The two flags combine to 3, which is none of the three access modes, and Open refuses it by
  // its return value instead of throwing.
  EXPECT_FALSE(file.Open(Path(L"x.txt"), CFile::modeWrite | CFile::modeReadWrite, &error));

  // A constructor has no return value, so the same missing file is reported by a throw.
  EXPECT_EQ(ThrownCause([&] { CFile missing(Path(L"缺少.txt"), CFile::modeRead); }),
            CFileException::fileNotFound);
}

TEST_F(FileTest, ReadAndWriteFailuresThrow) {
  WriteBytes(L"只读.txt", "abc");
  CFile reader(Path(L"只读.txt"), CFile::modeRead | CFile::shareDenyNone);
  // The access mode is enforced at the first wrong operation, not at Open, which succeeded for
  // both files.
  EXPECT_EQ(ThrownCause([&] { reader.Write("x", 1); }), CFileException::accessDenied);
  CFile writer(Path(L"只写.txt"), CFile::modeCreate | CFile::modeWrite);
  char byte;
  EXPECT_EQ(ThrownCause([&] { writer.Read(&byte, 1); }), CFileException::accessDenied);
  EXPECT_EQ(ThrownCause([&] { writer.Seek(-1, CFile::begin); }), CFileException::badSeek);
}

TEST_F(FileTest, ShareModesDecideWhoElseMayOpen) {
  WriteBytes(L"共享.txt", "abc");
  CFile holder(Path(L"共享.txt"), CFile::modeRead | CFile::shareDenyWrite);
  CFile other;
  CFileException error;
  // Sharing is checked both ways: the newcomer must also tolerate the holder's access. With
  // shareDenyNone it does, so the holder's mode alone decides the outcome.
  EXPECT_TRUE(other.Open(Path(L"共享.txt"), CFile::modeRead | CFile::shareDenyNone, &error));
  other.Close();
  EXPECT_FALSE(other.Open(Path(L"共享.txt"), CFile::modeWrite | CFile::shareDenyNone, &error));
  EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
  // The exclusive open below would fail while this handle still reads the file.
  holder.Close();

  CFile exclusive(Path(L"共享.txt"), CFile::modeRead | CFile::shareExclusive);
  EXPECT_FALSE(other.Open(Path(L"共享.txt"), CFile::modeRead | CFile::shareDenyNone, &error));
  EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
}

TEST_F(FileTest, StdioFileReadsAnsiLines) {
  // CR LF and bare LF line ends, an empty line, a last line without an end, a line longer than
  // the read buffer, and a CR LF split over the buffer's boundary.
  std::string longLine(5000, 'x');
  // 4095 bytes plus the CR fill the 4096-byte buffer exactly, which leaves the LF as the first
  // byte of the next fill.
  std::string split(4095, 'y');
  WriteBytes(L"列表.txt", std::string("first\r\n") + kGbkVirusCleared + "\n\r\n" + longLine + "\r\n" +
                             "tab\there \r\n" + "last");
  WriteBytes(L"边界.txt", split + "\r\nnext");

  CStdioFile file;
  ASSERT_TRUE(file.Open(Path(L"列表.txt"), CFile::modeRead | CFile::shareDenyWrite | CFile::typeText));
  CString line;
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_STREQ(line, L"first");
  // "first" and its CR LF make 7 bytes. The position counts what was handed out, not what was read
  // ahead.
  EXPECT_EQ(file.GetPosition(), 7u);
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_STREQ(line, L"病毒已清除");
  ASSERT_TRUE(file.ReadString(line));
  // An empty line answers TRUE with empty text; only the return value tells it from the end of the
  // file.
  EXPECT_STREQ(line, L"");
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_EQ(line.GetLength(), 5000);
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_STREQ(line, L"tab\there ");
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_STREQ(line, L"last");
  EXPECT_FALSE(file.ReadString(line));
  EXPECT_STREQ(line, L"");
  EXPECT_FALSE(file.ReadString(line));

  // After a seek the next line starts at the new position.
  file.Seek(2, CFile::begin);
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_STREQ(line, L"rst");
  file.Close();

  ASSERT_TRUE(file.Open(Path(L"边界.txt"), CFile::modeRead | CFile::shareDenyWrite));
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_EQ(line.GetLength(), 4095);
  // The CR at the end of one buffer must be dropped although its LF arrives with the next.
  EXPECT_EQ(line.Find(L'\r'), -1);
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_STREQ(line, L"next");
  file.Close();

  ASSERT_TRUE(file.Open(Path(L"列表.txt"), CFile::modeRead | CFile::typeBinary));
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_STREQ(line, L"first\r");
  file.Close();

  // A line longer than the limit comes out in pieces.
  WriteBytes(L"超长.txt", std::string(CStdioFile::kMaxLineBytes + 10, 'z') + "\r\nend");
  ASSERT_TRUE(file.Open(Path(L"超长.txt"), CFile::modeRead | CFile::shareDenyWrite));
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_EQ(line.GetLength(), static_cast<int>(CStdioFile::kMaxLineBytes));
  // The second piece holds the 10 characters over the limit, and its CR LF is consumed with it, so
  // no empty line follows.
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_EQ(line, CString(L'z', 10));
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_STREQ(line, L"end");
  EXPECT_FALSE(file.ReadString(line));
}

TEST_F(FileTest, StdioFileReaderDeniesWriters) {
  WriteBytes(L"update.txt", "Version: 1\r\n");
  CStdioFile reader(Path(L"update.txt"), CFile::modeRead | CFile::shareDenyWrite | CFile::typeText);
  CFile writer;
  CFileException error;
  EXPECT_FALSE(writer.Open(Path(L"update.txt"), CFile::modeWrite | CFile::shareDenyNone, &error));
  EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
  CStdioFile secondReader;
  // Both readers deny writing but neither writes, so they can share the file.
  EXPECT_TRUE(secondReader.Open(Path(L"update.txt"), CFile::modeRead | CFile::shareDenyWrite));
}

TEST_F(FileTest, StdioFileWritesAnsiWithCrLf) {
  {
    // The inner scope closes this exclusively opened file before ReadBytes opens it again.
    CStdioFile file(Path(L"报告.txt"), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
    file.WriteString(L"病毒已清除\n");
    file.WriteString(L"");
    file.WriteString(L"end");
  }
  EXPECT_EQ(ReadBytes(L"报告.txt"), std::string(kGbkVirusCleared) + "\r\nend");

  // Reading ahead does not move where a write lands.
  CStdioFile file(Path(L"报告.txt"), CFile::modeReadWrite | CFile::typeBinary);
  CString line;
  // The file is far smaller than the buffer, so this call reads ahead to its end. Read must then
  // take 'e' from the buffer.
  ASSERT_TRUE(file.ReadString(line));
  char byte = 0;
  EXPECT_EQ(file.Read(&byte, 1), 1u);
  EXPECT_EQ(byte, 'e');
  // The write has to land just after the 'e', not at the end that the system's file pointer
  // reached, so "end" becomes "eNd".
  file.Write("N", 1);
  file.Close();
  EXPECT_EQ(ReadBytes(L"报告.txt"), std::string(kGbkVirusCleared) + "\r\neNd");
}

TEST_F(FileTest, FileFindListsAFolder) {
  WriteBytes(L"a.txt", "12345");
  WriteBytes(L"病毒.log", "");
  ASSERT_TRUE(CreateDirectoryW(Path(L"子目录"), nullptr));

  CFileFind find;
  ASSERT_TRUE(find.FindFile(m_dir + L"\\*"));
  // Sets make the comparison independent of the order in which the system lists entries.
  std::set<std::wstring> files, folders;
  int dots = 0;
  BOOL more = TRUE;
  while (more) {
    more = find.FindNextFile();
    EXPECT_STREQ(find.GetFilePath(), m_dir + L"\\" + find.GetFileName());
    if (find.IsDots()) {
      ++dots;
    } else if (find.IsDirectory()) {
      folders.insert(static_cast<LPCTSTR>(find.GetFileName()));
    } else {
      files.insert(static_cast<LPCTSTR>(find.GetFileName()));
      if (find.GetFileName() == L"a.txt") {
        EXPECT_EQ(find.GetLength(), 5u);
      }
    }
  }
  EXPECT_EQ(dots, 2);
  EXPECT_EQ(files, (std::set<std::wstring>{L"a.txt", L"病毒.log"}));
  EXPECT_EQ(folders, (std::set<std::wstring>{L"子目录"}));
  // Once the last entry has been handed out, a further call finds nothing and answers FALSE again.
  EXPECT_FALSE(find.FindNextFile());

  // One match: FindNextFile answers FALSE and the entry can still be read.
  ASSERT_TRUE(find.FindFile(m_dir + L"\\*.log"));
  EXPECT_FALSE(find.FindNextFile());
  EXPECT_STREQ(find.GetFileName(), L"病毒.log");
  EXPECT_FALSE(find.IsDirectory());

  EXPECT_FALSE(find.FindFile(m_dir + L"\\*.none"));
  EXPECT_FALSE(find.FindFile(m_dir + L"\\缺少\\*"));
  // A failed search also drops the entry of the earlier one, so "病毒.log" is no longer answered.
  EXPECT_STREQ(find.GetFileName(), L"");
}

}  // namespace
