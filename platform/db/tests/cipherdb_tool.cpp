// cipherdb_tool: writes and reads SQLCipher databases for the page-format tests.
//   cipherdb_tool write DB KEY TEXT...  creates DB under KEY (a pass phrase or x'<64 hex>'), stores
//                                       each TEXT as a row of table notes, reopens the file and
//                                       checks that the rows read back; prints "ok N"
//   cipherdb_tool dump DB KEY           opens DB under KEY and prints every row of every table as
//                                       "table|column|column..."
// Exit codes: 0 done, 1 a database error (message on stderr), 2 bad usage, 3 rows read back differ.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sql_session.h"

namespace {

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                 0, nullptr, nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

void WriteLine(FILE* stream, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc('\n', stream);
}

// An SQL identifier in double quotes, inner quotes doubled.
std::string QuoteIdentifier(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

const char kReadNotes[] = "SELECT text FROM notes ORDER BY id";

int Write(const std::wstring& path, const std::string& key, const std::vector<std::string>& texts) {
  {
    auto db = zyn::db::OpenCipherSession(path, key);
    db->Exec("BEGIN; CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT NOT NULL);");
    for (const auto& text : texts) db->Query("INSERT INTO notes(text) VALUES (?1)", {text});
    db->Exec("COMMIT");
  }
  auto db = zyn::db::OpenCipherSession(path, key);
  zyn::db::Rows rows = db->Query(kReadNotes);
  bool same = rows.size() == texts.size();
  for (size_t i = 0; same && i < rows.size(); ++i) same = rows[i].at(0) == texts[i];
  if (!same) {
    WriteLine(stderr, "rows read back differ from the rows written");
    return 3;
  }
  WriteLine(stdout, "ok " + std::to_string(rows.size()));
  return 0;
}

int Dump(const std::wstring& path, const std::string& key) {
  auto db = zyn::db::OpenCipherSession(path, key);
  zyn::db::Rows tables =
      db->Query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
  for (const auto& table : tables) {
    for (const auto& row : db->Query("SELECT * FROM " + QuoteIdentifier(table[0]) + " ORDER BY rowid")) {
      std::string line = table[0];
      for (const auto& column : row) line += "|" + column;
      WriteLine(stdout, line);
    }
  }
  return 0;
}

int Usage() {
  WriteLine(stderr, "usage: cipherdb_tool write DB KEY TEXT... | dump DB KEY");
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  if (argc < 4) return Usage();
  std::wstring command = argv[1];
  std::wstring path = argv[2];
  std::string key = ToUtf8(argv[3]);
  try {
    if (command == L"write" && argc > 4) {
      std::vector<std::string> texts;
      for (int i = 4; i < argc; ++i) texts.push_back(ToUtf8(argv[i]));
      return Write(path, key, texts);
    }
    if (command == L"dump" && argc == 4) return Dump(path, key);
    return Usage();
  } catch (const zyn::db::SqlError& e) {
    WriteLine(stderr, std::string("database error ") + std::to_string(e.code()) + ": " + e.what());
    return 1;
  }
}
