// The body of SqlSession, included by cipher_session.cpp and plain_session.cpp after the header of
// the library they build it against (sqlite3.h or sqlite3plain.h), inside an unnamed namespace.

class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) {
    Check(db, sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr));
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt* get() const { return stmt_; }

  void Bind(sqlite3* db, const std::vector<std::string>& params) {
    for (size_t i = 0; i < params.size(); ++i) {
      Check(db, sqlite3_bind_text(stmt_, static_cast<int>(i + 1), params[i].data(),
                                  static_cast<int>(params[i].size()), SQLITE_TRANSIENT));
    }
  }

  static void Check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK) throw zyn::db::SqlError(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

class Session : public zyn::db::SqlSession {
 public:
  explicit Session(const std::wstring& path) {
    int rc = sqlite3_open16(path.c_str(), &db_);
    if (rc != SQLITE_OK) {
      std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      sqlite3_close(db_);
      throw zyn::db::SqlError(rc, message);
    }
  }
  ~Session() override { sqlite3_close(db_); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Exec(const std::string& sql) override {
    char* error = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
      std::string message = error ? error : sqlite3_errstr(rc);
      sqlite3_free(error);
      throw zyn::db::SqlError(rc, message);
    }
  }

  zyn::db::Rows Query(const std::string& sql, const std::vector<std::string>& params) override {
    Statement stmt(db_, sql);
    stmt.Bind(db_, params);
    zyn::db::Rows rows;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
      zyn::db::Row row;
      for (int i = 0, n = sqlite3_column_count(stmt.get()); i < n; ++i) {
        const unsigned char* text = sqlite3_column_text(stmt.get(), i);
        int size = sqlite3_column_bytes(stmt.get(), i);
        row.emplace_back(text ? reinterpret_cast<const char*>(text) : "", text ? size : 0);
      }
      rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) Statement::Check(db_, rc);
    return rows;
  }

  std::string LibVersion() const override { return sqlite3_libversion(); }

  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};
