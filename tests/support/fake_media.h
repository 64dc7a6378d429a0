// A media backend for tests without a window: a RecordingScreen, fonts of
// controlled metrics, a scripted event queue and, for the browser build, canvas
// metrics that the test may change between reads.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "support/recording_media.h"

namespace boralmi {

// A voice that keeps what it was given: each reading's sentences, and how often it was stopped.
class RecordingSpeech final : public Speech {
 public:
  VoiceState state() override { return voice ? VoiceState::kReady : no_voice; }
  void speak(const std::vector<std::string>& sentences) override { readings.push_back(sentences); }
  void cancel() override { ++cancels; }

  bool voice = false;                            // whether a Korean voice is there
  VoiceState no_voice = VoiceState::kNoService;  // the state without one
  std::vector<std::vector<std::string>> readings;
  int cancels = 0;
};

class FakeMedia final : public Media {
 public:
  explicit FakeMedia(bool browser = false, std::string identifier = "linux")
      : browser_(browser), identifier_(std::move(identifier)) {}

  bool is_browser() const override { return browser_; }
  std::string platform_identifier() const override { return identifier_; }
  std::string resource_base_dir() const override { return base_dir; }
  std::optional<std::string> user_data_dir() override { return data_dir; }
  void init() override {
    ++init_calls;
    if (fail_init) throw std::runtime_error("no video device");
  }
  std::optional<std::pair<int, int>> desktop_size() override { return desktop; }
  Screen& open_window(int width, int height, std::string_view caption, bool resizable) override {
    screen = std::make_unique<RecordingScreen>(width, height);
    window_caption = std::string(caption);
    window_resizable = resizable;
    return *screen;
  }
  void resize_window(int width, int height) override {
    if (screen) screen->resize(width, height);
  }
  bool poll_event(InputEvent& event) override {
    if (events.empty()) return false;
    event = events.front();
    events.pop_front();
    return true;
  }
  void wait_frame(int) override {
    ++frames;
    if (on_wait_frame) on_wait_frame(frames);
  }
  FontSource& fonts() override { return font_source; }
  Speech& speech() override { return speech_service ? *speech_service : recorded_speech; }
  std::optional<CanvasMetrics> canvas_metrics() override {
    ++metrics_reads;
    return metrics ? metrics() : std::nullopt;
  }
  void shutdown() override { ++shutdown_calls; }

  std::string base_dir = (std::filesystem::temp_directory_path() / "boralmi-fake-base").string();
  bool fail_init = false;
  std::function<void(int frame)> on_wait_frame;  // may throw, to test failures in the loop
  std::optional<std::string> data_dir;
  std::optional<std::pair<int, int>> desktop = std::pair{1920, 1080};
  std::function<std::optional<CanvasMetrics>()> metrics;
  std::deque<InputEvent> events;
  RecordingFontSource font_source;
  RecordingSpeech recorded_speech;
  Speech* speech_service = nullptr;  // a real speech backend in place of recorded_speech, where set
  std::unique_ptr<RecordingScreen> screen;
  std::string window_caption;
  bool window_resizable = false;
  int init_calls = 0, frames = 0, metrics_reads = 0, shutdown_calls = 0;

 private:
  bool browser_;
  std::string identifier_;
};

}  // namespace boralmi
