/*
 * Builds the shared Session code against SQLCipher; the unnamed namespace keeps it apart from the
 * plain build in the same program.
 */
#include "sql_session.h"

#include <sqlite3.h>

namespace {

#include "sql_session_impl.inl"

}  // namespace

namespace zyn::db {

std::unique_ptr<SqlSession> OpenCipherSession(const std::wstring& path, const std::string& key) {
  auto session = std::make_unique<Session>(path);
  // The key must be set before any statement reads the file.
  if (!key.empty()) {
    int rc = sqlite3_key(session->handle(), key.data(), static_cast<int>(key.size()));
    if (rc != SQLITE_OK) throw SqlError(rc, sqlite3_errmsg(session->handle()));
  }
  return session;
}

}  // namespace zyn::db
