/*
 * Reads nullable text values as integers or text without throwing, and picks the database opener
 * from an address's prefix.
 */
#include "centre/database.h"

#include <charconv>

namespace boralmi::centre {

int64_t as_int(const Value& v) {
  if (!v) return 0;
  int64_t n = 0;
  const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
  // The whole text must be digits with an optional minus: "12abc" and an out-of-range number both
  // give 0.
  return ec == std::errc() && end == v->data() + v->size() ? n : 0;
}

const std::string& as_text(const Value& v) {
  static const std::string empty;
  return v ? *v : empty;
}

bool is_postgres_address(std::string_view address) {
  return address.starts_with("postgresql://") || address.starts_with("postgres://");
}

std::unique_ptr<Database> open_database(const std::string& address) {
  return is_postgres_address(address) ? open_postgres(address) : open_sqlite(address);
}

}  // namespace boralmi::centre
