/*
 * Builds the same Session code against sqlite3plain.h, for files without a key.
 */
#include "sql_session.h"

#include <sqlite3plain.h>

namespace {

#include "sql_session_impl.inl"

}  // namespace

namespace zyn::db {

std::unique_ptr<SqlSession> OpenPlainSession(const std::wstring& path) {
  return std::make_unique<Session>(path);
}

}  // namespace zyn::db
