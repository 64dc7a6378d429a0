// Prints the page's own texts (PAGE_TEXT_KEYS, from the text table) and its
// log store's (STORE_TEXT_KEYS) as one JSON object, {"page": {key: text},
// "store": {key: text}}. scripts/make-site writes them into the built page, so
// that its menu shows its words at the first paint, before the program runs;
// the program's first state then hands over the same page texts.
#include <cstdio>

#include "content/language.h"
#include "shared/json.h"
#include "web/web_dom_overlay.h"

int main() {
  boralmi::JsonWriter json;
  const boralmi::LanguageManager lang;
  json.begin_object();
  for (const auto& [part, texts] :
       {std::pair{"page", boralmi::page_texts(lang)}, std::pair{"store", boralmi::store_texts(lang)}}) {
    json.key(part).begin_object();
    for (const auto& [key, text] : texts) json.key(key).string(text);
    json.end_object();
  }
  json.end_object();
  std::puts(json.text().c_str());
  return 0;
}
