// SQLCipher and plain SQLite linked into one program, each on its own database file.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sql_session.h"

namespace {

using zyn::db::OpenCipherSession;
using zyn::db::OpenPlainSession;
using zyn::db::Rows;
using zyn::db::SqlError;

constexpr int kNotADatabase = 26;  // SQLITE_NOTADB, the same in both libraries

// Gives each test an empty folder for its databases. The process id in the name, as in
// zyn_two_libraries_1234, keeps test programs that run at the same time apart.
class TwoLibrariesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, temp));
    dir_ = std::wstring(temp) + L"zyn_two_libraries_" + std::to_wstring(GetCurrentProcessId());
    // GetLastError is read only when the creation failed; a folder left by an earlier run is
    // accepted.
    ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  }
  // The files go first because RemoveDirectoryW removes only an empty folder. A test that made
  // just one of them leaves the other delete to fail unnoticed.
  void TearDown() override {
    DeleteFileW(Path(L"plain.db").c_str());
    DeleteFileW(Path(L"cipher.db").c_str());
    RemoveDirectoryW(dir_.c_str());
  }
  std::wstring Path(const wchar_t* name) const { return dir_ + L"\\" + name; }

  std::wstring dir_;
};

// Returns the code of the SqlError that call throws, or 0, which is SQLITE_OK, when it throws
// none. Other exceptions pass through.
int ErrorCode(const std::function<void()>& call) {
  try {
    call();
  } catch (const SqlError& e) {
    return e.code();
  }
  return 0;
}

TEST_F(TwoLibrariesTest, EachLibraryKeepsItsOwnVersionAndFiles) {
  auto plain = OpenPlainSession(Path(L"plain.db"));
  auto cipher = OpenCipherSession(Path(L"cipher.db"), "Passw0rd10");
  // Two different versions prove that each session reaches its own library; an upgrade of either
  // one changes these lines.
  EXPECT_EQ("3.40.1", plain->LibVersion());
  EXPECT_EQ("3.15.2", cipher->LibVersion());

  // STRICT tables came after SQLite 3.15: only the plain library can have made this one.
  plain->Exec("CREATE TABLE log(id INTEGER PRIMARY KEY, what TEXT) STRICT;"
              "INSERT INTO log(what) VALUES ('plain row');");
  cipher->Exec("CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT);"
               "INSERT INTO notes(text) VALUES ('cipher row');");

  // Query returns each column as text, so the integer id 1 arrives as "1".
  EXPECT_EQ((Rows{{"1", "plain row"}}), plain->Query("SELECT id, what FROM log"));
  EXPECT_EQ((Rows{{"cipher row"}}), cipher->Query("SELECT text FROM notes"));
}

TEST_F(TwoLibrariesTest, EncryptedFileOpensOnlyWithItsKey) {
  // The session is a temporary that ends with the statement, so the checks below open the file
  // anew.
  OpenCipherSession(Path(L"cipher.db"), "Passw0rd10")
      ->Exec("CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES ('secret');");

  EXPECT_EQ((Rows{{"secret"}}),
            OpenCipherSession(Path(L"cipher.db"), "Passw0rd10")->Query("SELECT text FROM notes"));
  EXPECT_EQ(kNotADatabase, ErrorCode([&] {
              // The query is part of the call because sqlite3_key does not check the key: a wrong
              // one shows only when the file is first read.
              OpenCipherSession(Path(L"cipher.db"), "wrong key")->Query("SELECT * FROM notes");
            }));
  EXPECT_EQ(kNotADatabase, ErrorCode([&] {
              OpenPlainSession(Path(L"cipher.db"))->Query("SELECT * FROM notes");
            }));
}

TEST_F(TwoLibrariesTest, PlainFileStaysPlain) {
  OpenPlainSession(Path(L"plain.db"))
      ->Exec("CREATE TABLE log(what TEXT); INSERT INTO log VALUES ('visible');");

  HANDLE file = CreateFileW(Path(L"plain.db").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  char header[16] = {};
  DWORD read = 0;
  BOOL ok = ReadFile(file, header, sizeof header, &read, nullptr);
  CloseHandle(file);
  ASSERT_TRUE(ok);
  // The text has 15 characters; the count of 16 adds the NUL that ends it in the file's header.
  // Using read as the length makes a short read fail too.
  EXPECT_EQ(std::string("SQLite format 3", 16), std::string(header, read));
  // SQLCipher without a key reads a plain file too, as long as its schema is old enough.
  EXPECT_EQ((Rows{{"visible"}}), OpenCipherSession(Path(L"plain.db"), "")->Query("SELECT * FROM log"));
}

}  // namespace
