// PostgreSQL through libpqxx: a few connections, each handed to one thread at a
// time and opened again after the server went away. Several centre processes
// may share the database: they keep no state of their own.
#include <condition_variable>
#include <map>
#include <mutex>
#include <pqxx/pqxx>

#include "centre/database.h"

namespace boralmi::centre {
namespace {

// Also the number of transactions one process can run at once; a seventh waits in acquire().
constexpr int kConnections = 6;

// A connection with the statements it has prepared (each statement's text once per connection).
struct PostgresConnection {
  std::unique_ptr<pqxx::connection> connection;
  // Valid for this one connection, as prepared statements live in the server's session. The
  // transparent comparison lets a string_view be looked up without building a string.
  std::map<std::string, std::string, std::less<>> prepared;  // text -> name
};

// Borrows the transaction and the connection from transact() and must not outlive the callback it
// is passed to.
class PostgresTransaction final : public Transaction {
 public:
  PostgresTransaction(pqxx::work& work, PostgresConnection& connection)
      : work_(work), connection_(connection) {}

  DbRows query(std::string_view sql, std::span<const Value> params) override {
    return rows_of(run(sql, params));
  }
  int64_t exec(std::string_view sql, std::span<const Value> params) override {
    return static_cast<int64_t>(run(sql, params).affected_rows());
  }

 private:
  // Prepares a statement the first time this connection meets its text and runs it by name
  // afterwards. Values belong in `params`: text with values built into it would add a new prepared
  // statement for each variant.
  pqxx::result run(std::string_view sql, std::span<const Value> params) {
    std::vector<const char*> values;  // point into `params`; nullptr is NULL
    values.reserve(params.size());
    for (const Value& v : params) values.push_back(v ? v->c_str() : nullptr);
    auto found = connection_.prepared.find(sql);
    if (found == connection_.prepared.end()) {
      // The map grows until it is cleared along with its connection, so its size gives an unused
      // name: the first statement is "s0", the next "s1".
      const std::string name = "s" + std::to_string(connection_.prepared.size());
      connection_.connection->prepare(name, std::string(sql));
      found = connection_.prepared.emplace(std::string(sql), name).first;
    }
    return work_.exec_prepared(found->second, pqxx::prepare::make_dynamic_params(values));
  }

  static DbRows rows_of(const pqxx::result& result) {
    DbRows rows;
    rows.reserve(result.size());
    for (const auto& r : result) {
      DbRow row(r.size());
      for (pqxx::row::size_type c = 0; c < r.size(); ++c) {
        // A NULL leaves the element unset, which keeps it distinct from an empty string.
        if (!r[c].is_null()) row[c] = std::string(r[c].c_str(), r[c].size());
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  pqxx::work& work_;
  PostgresConnection& connection_;
};

// "user@host/db": the address without its password or options, for the start line.
std::string describe(const std::string& address) {
  std::string rest = address.substr(address.find("//") + 2);
  const size_t at = rest.rfind('@');
  std::string user;
  if (at != std::string::npos) {
    user = rest.substr(0, at);
    user = user.substr(0, user.find(':')) + "@";
    rest = rest.substr(at + 1);
  }
  return "postgresql://" + user + rest.substr(0, rest.find('?'));
}

class PostgresDatabase final : public Database {
 public:
  explicit PostgresDatabase(std::string address) : address_(std::move(address)) {
    slots_.resize(kConnections);
    for (int i = 0; i < kConnections; ++i) free_.push_back(i);
    // One connection at once, so that a wrong address fails at the start.
    slots_[0].connection = connect();
  }

  Dialect dialect() const override { return Dialect::kPostgres; }
  std::string where() const override { return describe(address_); }

  // Runs `work` in one transaction and commits when it returns. If it throws, the pqxx::work is
  // destroyed uncommitted, which rolls back. Nothing is retried here: the caller gets the error.
  // The access argument makes no difference in this class.
  void transact(Access, const std::function<void(Transaction&)>& work) override {
    const int slot = acquire();
    // Gives the slot back on every way out, exceptions included. It is declared outside the try
    // block, so the transaction has ended before another thread can take the slot.
    struct Release {
      PostgresDatabase* self;
      int slot;
      ~Release() { self->release(slot); }
    } release{this, slot};
    try {
      PostgresConnection& connection = slots_[static_cast<size_t>(slot)];
      // Opens a slot on its first use and again after a loss. The new session knows none of the
      // old statements, so the names are forgotten with it.
      if (!connection.connection || !connection.connection->is_open()) {
        connection.connection = connect();
        connection.prepared.clear();
      }
      pqxx::work tx(*connection.connection);
      PostgresTransaction adapter(tx, connection);
      work(adapter);
      tx.commit();
    } catch (const pqxx::broken_connection& e) {
      // The transaction was already destroyed when the try block was left, so nothing refers to
      // the connection any more. The empty slot makes the next transaction that takes it
      // reconnect.
      slots_[static_cast<size_t>(slot)].connection.reset();
      throw DatabaseError(e.what());
    } catch (const pqxx::sql_error& e) {
      throw DatabaseError(e.what());
    }
  }

 private:
  std::unique_ptr<pqxx::connection> connect() {
    try {
      return std::make_unique<pqxx::connection>(address_);
    } catch (const std::exception& e) {
      throw DatabaseError(e.what());
    }
  }
  // Blocks while every slot is taken, without a time limit. A `work` that started another
  // transaction would hold one slot while waiting for a second. The mutex guards the free list; a
  // slot itself belongs to the thread that took it.
  int acquire() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [this] { return !free_.empty(); });
    const int slot = free_.back();
    free_.pop_back();
    return slot;
  }
  void release(int slot) {
    {
      std::lock_guard lock(mutex_);
      free_.push_back(slot);
    }
    // Notifies after the lock is released, so the woken thread does not run straight into a held
    // mutex.
    available_.notify_one();
  }

  std::string address_;
  std::vector<PostgresConnection> slots_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<int> free_;
};

}  // namespace

std::unique_ptr<Database> open_postgres(const std::string& address) {
  return std::make_unique<PostgresDatabase>(address);
}

}  // namespace boralmi::centre
