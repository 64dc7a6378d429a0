// SQLite: one file in the data folder, in WAL mode so that the worker's page
// reads while tablets write; a few connections, each with its prepared
// statements, handed to one thread at a time.
#include <sqlite3.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>

#include "centre/database.h"

namespace boralmi::centre {
namespace {

// At most this many transactions run at once; a seventh caller waits in acquire().
constexpr int kConnections = 6;
// How long a connection waits for another's lock, 15 seconds, before SQLite reports busy and the
// call ends in a DatabaseError.
constexpr int kBusyTimeoutMs = 15000;

// One handle with its statement cache. NOMUTEX leaves out SQLite's own locking for the handle, so
// two threads must not use it at once; the pool in SqliteDatabase keeps that rule.
class SqliteConnection {
 public:
  explicit SqliteConnection(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      // A failed open usually still yields a handle. It holds the message, which is copied before
      // the close frees it.
      std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw DatabaseError(path + ": " + why);
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    run("PRAGMA journal_mode=WAL");
    // A batch the centre confirms is on the disk: a power cut after the answer loses none of it.
    run("PRAGMA synchronous=FULL");
    // SQLite keeps this setting per connection and ignores a change inside a transaction, so it is
    // made here.
    run("PRAGMA foreign_keys=ON");
  }
  ~SqliteConnection() {
    // sqlite3_close refuses a handle that still has unfinalized statements, so they go first.
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  void run(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      std::string why = message ? message : sqlite3_errmsg(db_);
      sqlite3_free(message);
      throw DatabaseError(why);
    }
  }

  // The statement, prepared once per connection, with `params` bound by their numbers.
  sqlite3_stmt* bind(std::string_view sql, std::span<const Value> params) {
    // The SQL text is the cache key and nothing is evicted, so values belong in `params`, not
    // spliced into the text.
    auto found = statements_.find(sql);
    sqlite3_stmt* stmt = nullptr;
    if (found == statements_.end()) {
      if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        throw DatabaseError(sqlite3_errmsg(db_));
      }
      statements_.emplace(std::string(sql), stmt);
    } else {
      stmt = found->second;
      // A reset alone keeps the old bindings: a number missing from `params` would then carry the
      // last call's value instead of NULL.
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
    }
    for (size_t i = 0; i < params.size(); ++i) {
      const std::string name = "$" + std::to_string(i + 1);
      const int index = sqlite3_bind_parameter_index(stmt, name.c_str());
      if (index == 0) continue;  // a parameter the statement does not use
      // params[0] goes to $1. An empty Value becomes NULL, and SQLITE_TRANSIENT has SQLite copy
      // the text, so the caller's bytes need not outlive this call.
      const int rc = params[i] ? sqlite3_bind_text(stmt, index, params[i]->data(),
                                                   static_cast<int>(params[i]->size()), SQLITE_TRANSIENT)
                               : sqlite3_bind_null(stmt, index);
      if (rc != SQLITE_OK) throw DatabaseError(sqlite3_errmsg(db_));
    }
    return stmt;
  }

  // Steps the statement to its end and copies each row out, so the result outlives the next use of
  // the statement. Numbers come as text too: an integer 42 arrives as "42", while NULL leaves its
  // cell empty.
  DbRows step_all(sqlite3_stmt* stmt) {
    DbRows rows;
    for (;;) {
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        std::string why = sqlite3_errmsg(db_);
        sqlite3_reset(stmt);
        throw DatabaseError(why);
      }
      const int columns = sqlite3_column_count(stmt);
      DbRow row(static_cast<size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        if (sqlite3_column_type(stmt, c) == SQLITE_NULL) continue;
        // Text first, then size: the first call may convert the value, and the size must be that
        // of the converted text.
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        row[static_cast<size_t>(c)] = std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
      }
      rows.push_back(std::move(row));
    }
    sqlite3_reset(stmt);
    return rows;
  }

  // Counts the rows of the last finished INSERT, UPDATE or DELETE; other statements leave the
  // number as it was.
  int64_t changes() const { return sqlite3_changes64(db_); }

 private:
  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
};

class SqliteTransaction final : public Transaction {
 public:
  explicit SqliteTransaction(SqliteConnection& connection) : connection_(connection) {}
  DbRows query(std::string_view sql, std::span<const Value> params) override {
    return connection_.step_all(connection_.bind(sql, params));
  }
  int64_t exec(std::string_view sql, std::span<const Value> params) override {
    connection_.step_all(connection_.bind(sql, params));
    return connection_.changes();
  }

 private:
  SqliteConnection& connection_;
};

class SqliteDatabase final : public Database {
 public:
  explicit SqliteDatabase(std::string path) : path_(std::move(path)) {
    for (int i = 0; i < kConnections; ++i) {
      connections_.push_back(std::make_unique<SqliteConnection>(path_));
      free_.push_back(connections_.back().get());
    }
  }

  Dialect dialect() const override { return Dialect::kSqlite; }
  std::string where() const override { return path_; }

  // Runs `work` between BEGIN and COMMIT on one pooled connection; an exception rolls back and
  // reaches the caller. The Transaction lives only as long as the call. `work` must not call
  // transact() again: that takes a second connection, and a write inside a write would wait out
  // the busy timeout and fail.
  void transact(Access access, const std::function<void(Transaction&)>& work) override {
    SqliteConnection* connection = acquire();
    struct Release {
      SqliteDatabase* self;
      SqliteConnection* connection;
      ~Release() { self->release(connection); }
    } release{this, connection};
    // A writer takes the lock at the start, so two writers never deadlock on an upgrade.
    connection->run(access == Access::kWrite ? "BEGIN IMMEDIATE" : "BEGIN");
    // BEGIN stays outside this try: if it fails there is nothing to roll back, and `release` still
    // returns the connection.
    try {
      SqliteTransaction tx(*connection);
      work(tx);
      connection->run("COMMIT");
    } catch (...) {
      try {
        connection->run("ROLLBACK");
      } catch (const DatabaseError&) {
        // SQLite rolled back by itself
      }
      // Rethrows the failure from `work` or COMMIT, not one from ROLLBACK.
      throw;
    }
  }

 private:
  // Waits without a time limit for a free connection. The one returned last goes out first.
  SqliteConnection* acquire() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [this] { return !free_.empty(); });
    SqliteConnection* connection = free_.back();
    free_.pop_back();
    return connection;
  }
  void release(SqliteConnection* connection) {
    {
      std::lock_guard lock(mutex_);
      free_.push_back(connection);
    }
    available_.notify_one();
  }

  std::string path_;
  std::vector<std::unique_ptr<SqliteConnection>> connections_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<SqliteConnection*> free_;  // owned by connections_
};

}  // namespace

std::unique_ptr<Database> open_sqlite(const std::string& path) {
  std::error_code ec;
  // A bare file name such as "centre.db" has an empty parent, and then no folder is made.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec) throw DatabaseError(folder.string() + ": " + ec.message());
  return std::make_unique<SqliteDatabase>(path);
}

}  // namespace boralmi::centre
