// The browser build's state payload: built and encoded every frame (the page
// is called only when the text changes). Runs the browser-build game natively
// on the tests' fake media and fake page.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "core/game.h"
#include "support/fake_media.h"
#include "support/fake_page.h"
#include "web/web_dom_overlay.h"

namespace boralmi::bench {
namespace {

void payload_in_playing(benchmark::State& st) {
  const auto dir = std::filesystem::temp_directory_path() / "boralmi-bench-payload";
  FakeMedia media(/*browser=*/true);
  FakePage page;
  GameServices services;
  services.random = std::make_unique<Mt19937Random>(20261215);
  SessionLogger::Options log;
  log.log_dir = dir / "session_logs";
  log.fallback_dir = [] { return std::nullopt; };
  services.log = std::move(log);
  {
    Game game(media, make_screen_config(1440, 900), kBrowserHost, std::move(services));
    auto overlay = apply_web_dom_overlay(game, page);
    media.events.push_back(InputEvent::key_down(Key::kSpace));
    game.handle_events();
    overlay->wrapped_update();
    overlay->wrapped_draw();
    if (game.current_state() != GameState::kPlaying || page.states.empty()) {
      st.SkipWithError("the browser-build game did not reach PLAYING");
    } else {
      size_t bytes = 0;
      for (auto _ : st) {
        const std::string text = encode_payload(
            _build_payload(game, overlay->_tavun_overlay_capture, overlay->_build_web_content_blocks()));
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
      }
      st.counters["bytes"] = static_cast<double>(bytes);
    }
  }
  std::filesystem::remove_all(dir);
}

BENCHMARK(payload_in_playing)->Name("payload/PLAYING/build+encode")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace boralmi::bench
