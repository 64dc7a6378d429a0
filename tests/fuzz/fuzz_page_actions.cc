// The browser build: page actions of any text and value (through the overlay)
// mixed with input events and frames. Besides the controller's rules, every
// state handed to the page is plain ASCII JSON that parses.
#include <unistd.h>

#include "fuzz/fuzz_choices.h"
#include "fuzz/json_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("boralmi-fuzz-page-" + std::to_string(::getpid()));
  FuzzedDataProvider in(data, size);
  boralmi::FuzzChoices choices(in);
  boralmi::ScriptedGames games(dir, in.ConsumeIntegral<uint32_t>(), /*browser=*/true);
  size_t checked = 0;
  for (int step = 0; step < 2000 && !choices.exhausted(); ++step) {
    if (in.ConsumeIntegralInRange(0, 3) == 0) {
      // An action of any kind: undefined/null, a boolean, a number, any text.
      switch (in.ConsumeIntegralInRange(0, 4)) {
        case 0:
          games.page_action(std::monostate{});
          break;
        case 1:
          games.page_action(in.ConsumeBool());
          break;
        case 2:
          games.page_action(in.ConsumeFloatingPoint<double>());
          break;
        case 3:
          games.page_action(std::string(in.PickValueInArray(
              {"start", "next", "menu", "progress", "guide", "answer 0 keyboard", "answer 3 touch",
               "key Escape", "key Enter", "key KeyI", "stop", "resume", "end"})));
          break;
        default:
          games.page_action(in.ConsumeRandomLengthString(24));
          break;
      }
      games.frames(1);
    } else {
      games.random_step(choices, 20);
    }
    boralmi::require_none(games.violation(), "controller");
    for (; checked < games.page_states().size(); ++checked) {
      const std::string& text = games.page_states()[checked];
      boralmi::require_none(boralmi::ascii_violation(text), "page state");
      if (!boralmi::parse_json(text)) boralmi::require_none("not JSON: " + text, "page state");
    }
  }
  games.end();
  boralmi::require_none(games.log_violation(), "session log");
  return 0;
}
