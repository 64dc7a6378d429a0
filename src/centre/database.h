// The centre's database, SQLite or PostgreSQL behind one small interface:
// statements with numbered parameters ($1, $2, ...; both databases read the
// same text), values as text or NULL, and work done in whole transactions.
// User data only ever travels as parameters, never inside the statement's text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace boralmi::centre {

// One value: text, or NULL.
using Value = std::optional<std::string>;
using DbRow = std::vector<Value>;
using DbRows = std::vector<DbRow>;

inline Value text(std::string_view s) { return std::string(s); }
inline Value number(int64_t n) { return std::to_string(n); }
inline const Value null_value{};

// The integer in a value; 0 for NULL or text that is not one.
int64_t as_int(const Value& v);
// The text of a value; empty for NULL.
const std::string& as_text(const Value& v);

enum class Dialect { kSqlite, kPostgres };

// A failure of the database itself (not of the data): the caller answers 503.
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Transaction {
 public:
  virtual ~Transaction() = default;
  // Rows of a statement; every column as text or NULL.
  virtual DbRows query(std::string_view sql, std::span<const Value> params = {}) = 0;
  // Runs a statement; the rows it changed.
  virtual int64_t exec(std::string_view sql, std::span<const Value> params = {}) = 0;
};

enum class Access { kRead, kWrite };

class Database {
 public:
  virtual ~Database() = default;
  virtual Dialect dialect() const = 0;
  // Runs `work` in one transaction: committed when it returns, rolled back
  // when it throws (the exception goes on to the caller). Safe from any thread.
  virtual void transact(Access access, const std::function<void(Transaction&)>& work) = 0;
  // Where the data is, for the start line: a file's path, or the server and
  // database without the password.
  virtual std::string where() const = 0;
};

// "postgresql://..." or "postgres://...": PostgreSQL at that address; anything
// else is the path of an SQLite file, made with its folder when missing.
// Throws DatabaseError when it cannot be opened.
std::unique_ptr<Database> open_database(const std::string& address);

bool is_postgres_address(std::string_view address);

std::unique_ptr<Database> open_sqlite(const std::string& path);
std::unique_ptr<Database> open_postgres(const std::string& address);

}  // namespace boralmi::centre
