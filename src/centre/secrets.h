// Passwords, tokens and codes, all from libsodium: Argon2id password hashes,
// random tokens from the system's generator, and a token's hash to keep in
// place of the token itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace boralmi::centre {

// Starts libsodium; false when it cannot (no random source).
bool init_secrets();

// The Argon2id hash of `password` in libsodium's string form (parameters and
// salt inside); nothing when memory runs out.
std::optional<std::string> hash_password(std::string_view password);
// Whether `password` matches `hash` (a hash_password text). Constant time.
bool password_matches(std::string_view hash, std::string_view password);

// 32 random bytes as 43 characters of unpadded base64url: a device token, a worker's session.
std::string random_token();
// The token's BLAKE2b hash in hex, as the database keeps it.
std::string token_hash(std::string_view token);
// Six random decimal digits, each value equally likely.
std::string random_join_code();

}  // namespace boralmi::centre
