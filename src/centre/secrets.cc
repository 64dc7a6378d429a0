/*
 * Wraps libsodium for password hashes, random tokens and join codes. init_secrets has to succeed
 * before the rest is used; main calls it first. Passwords get a slow, salted hash, tokens a fast
 * one that gives the same result each time.
 */
#include "centre/secrets.h"

#include <sodium.h>

#include <array>
#include <cstdio>

namespace boralmi::centre {

// sodium_init returns 1 when it was already initialised, so a repeated call also succeeds.
bool init_secrets() { return sodium_init() >= 0; }

std::optional<std::string> hash_password(std::string_view password) {
  std::array<char, crypto_pwhash_STRBYTES> out{};
  // The result carries its own salt and cost settings, so hashing one password twice gives
  // different strings; compare with password_matches, not with ==. Failure means the memory could
  // not be had.
  if (crypto_pwhash_str(out.data(), password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return std::nullopt;
  }
  return std::string(out.data());
}

bool password_matches(std::string_view hash, std::string_view password) {
  if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  // The verify call needs a terminating NUL, which a string_view does not promise.
  const std::string terminated(hash);
  return crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) == 0;
}

std::string random_token() {
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // 32 bytes become 43 characters without padding, plus the NUL.
  std::array<char, 64> out{};
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return std::string(out.data());
}

std::string token_hash(std::string_view token) {
  std::array<unsigned char, crypto_generichash_BYTES> digest{};
  crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(token.data()),
                     token.size(), nullptr, 0);
  std::array<char, crypto_generichash_BYTES * 2 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  return std::string(hex.data());
}

std::string random_join_code() {
  char code[8];
  // Leading zeros are kept, so 42 becomes "000042". randombytes_uniform avoids the bias of a plain
  // remainder.
  std::snprintf(code, sizeof code, "%06u", static_cast<unsigned>(randombytes_uniform(1000000)));
  return code;
}

}  // namespace boralmi::centre
