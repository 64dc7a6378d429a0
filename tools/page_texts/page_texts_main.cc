// Prints the page's own texts (PAGE_TEXT_KEYS, from the text table) as one
// JSON object, key by key. scripts/make-site writes them into the built page,
// so that its menu shows its words at the first paint, before the program
// runs; the program's first state then hands over the same texts.
#include <cstdio>

#include "content/language.h"
#include "shared/json.h"
#include "web/web_dom_overlay.h"

int main() {
  boralmi::JsonWriter json;
  json.begin_object();
  for (const auto& [key, text] : boralmi::page_texts(boralmi::LanguageManager())) json.key(key).string(text);
  json.end_object();
  std::puts(json.text().c_str());
  return 0;
}
