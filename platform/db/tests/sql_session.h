// A small SQL connection used by the database tests: one interface, two builds of the same code,
// one against SQLCipher (sqlite3.h) and one against plain SQLite (sqlite3plain.h), so that a
// single program can hold both kinds of connection at once.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zyn::db {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// A failed call; what() holds the library's message and code() its result code.
class SqlError : public std::runtime_error {
 public:
  SqlError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

class SqlSession {
 public:
  virtual ~SqlSession() = default;
  // Runs one or more statements without parameters.
  virtual void Exec(const std::string& sql) = 0;
  // Every row of one statement's result, each column as text (NULL as an empty string); `params`
  // are bound as text to the statement's ?1, ?2, ...
  virtual Rows Query(const std::string& sql, const std::vector<std::string>& params = {}) = 0;
  // The library's own version string (sqlite3_libversion).
  virtual std::string LibVersion() const = 0;
};

// Opens (creating when missing) the database file `path` with SQLCipher and gives it `key`: a
// pass phrase, or x'<64 hex digits>' for a raw key; an empty key opens an unencrypted file.
std::unique_ptr<SqlSession> OpenCipherSession(const std::wstring& path, const std::string& key);

// Opens (creating when missing) the database file `path` with plain SQLite.
std::unique_ptr<SqlSession> OpenPlainSession(const std::wstring& path);

}  // namespace zyn::db
