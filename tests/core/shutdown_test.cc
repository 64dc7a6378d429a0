#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/game_fixture.h"
#include "core/main.h"
#include "support/fake_media.h"

namespace boralmi {
namespace {

class RunDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fresh_temp_dir("shutdown");
    media_.base_dir = dir_.string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  GameServices services() {
    GameServices s;
    s.random = std::make_unique<Mt19937Random>(7);
    return s;
  }
  std::string log() const {
    return read_file(dir_ / "session_logs" / "halvek_66_price_compare_sessions.csv");
  }

  std::filesystem::path dir_;
  FakeMedia media_;
  std::ostringstream out_, err_;
};

TEST_F(RunDesktop, NormalEndPrintsOnlyTheBannerAndReturnsZero) {
  media_.events = {InputEvent::key_down(Key::kSpace), InputEvent::quit()};
  EXPECT_EQ(run_desktop(media_, out_, err_, services()), 0);
  EXPECT_EQ(out_.str(), std::string(60, '=') + "\n보랄미\n두 물건의 값을 견주어 싼 쪽을 골라 보세요.\n" +
                            std::string(60, '=') + "\n현재 플랫폼: Linux\n");
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(media_.screen->width(), 1440);  // from the 1920 x 1080 desktop
  EXPECT_EQ(media_.screen->height(), 900);
  EXPECT_GE(media_.shutdown_calls, 1);
  EXPECT_NE(log().find(",stopped,"), std::string::npos);
}

TEST_F(RunDesktop, EscapedFailureStopsSessionNamesItAndReturnsOne) {
  media_.events = {InputEvent::key_down(Key::kSpace)};
  media_.on_wait_frame = [](int frame) {
    if (frame == 3) throw std::runtime_error("the display went away");
  };
  EXPECT_EQ(run_desktop(media_, out_, err_, services()), 1);
  EXPECT_EQ(err_.str(), "boralmi: the display went away\n");
  EXPECT_GE(media_.shutdown_calls, 1);
  const std::string text = log();
  EXPECT_NE(text.find(",stopped,"), std::string::npos);
  EXPECT_EQ(text.find(",completed,"), std::string::npos);
}

TEST_F(RunDesktop, FailureBeforeTheGameExistsStillShutsDown) {
  media_.fail_init = true;
  EXPECT_EQ(run_desktop(media_, out_, err_, services()), 1);
  EXPECT_EQ(err_.str(),
            "boralmi: cannot read the desktop size (no video device); the screen is 1440 x 900\n"
            "boralmi: no video device\n");
  EXPECT_GE(media_.shutdown_calls, 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "session_logs"));
}

TEST_F(RunDesktop, UnknownDesktopSizeGivesTheFixedSizeWithOneLine) {
  media_.desktop = std::nullopt;
  media_.events = {InputEvent::quit()};
  EXPECT_EQ(run_desktop(media_, out_, err_, services()), 0);
  EXPECT_EQ(media_.screen->width(), 1440);
  EXPECT_EQ(media_.screen->height(), 900);
  EXPECT_EQ(err_.str(),
            "boralmi: cannot read the desktop size (the desktop reports no display mode); "
            "the screen is 1440 x 900\n");
}

// Neither the log folder nor a fallback takes the row: the game plays on, and
// at the end the lost row is named and the program ends with status 1.
TEST_F(RunDesktop, RowsStillUnwrittenAtTheEndGiveStatusOne) {
  std::ofstream(dir_ / "blocked") << "a file where the log folder's parent should be";
  std::vector<std::string> log_lines;
  GameServices s = services();
  SessionLogger::Options log;
  log.log_dir = dir_ / "blocked" / "session_logs";
  log.fallback_dir = [] { return std::nullopt; };
  log.on_error = [&log_lines](const std::string& line) { log_lines.push_back(line); };
  s.log = std::move(log);
  media_.events = {InputEvent::key_down(Key::kSpace), InputEvent::key_down(Key::kEscape), InputEvent::quit()};
  EXPECT_EQ(run_desktop(media_, out_, err_, std::move(s)), 1);
  EXPECT_EQ(err_.str(), "");
  ASSERT_GE(log_lines.size(), 2u);
  EXPECT_EQ(log_lines[log_lines.size() - 2], "session log: 1 unwritten row(s) lost:");
  EXPECT_EQ(log_lines.back().rfind("halvek_66_price_compare,stopped,", 0), 0u) << log_lines.back();
}

// The answers log alone cannot take its rows (its file's name is a folder's):
// the session row is written, the answer's row is named as lost, and the
// status says so.
TEST_F(RunDesktop, AnswerRowsStillUnwrittenAtTheEndGiveStatusOne) {
  std::filesystem::create_directories(dir_ / "session_logs" / "halvek_66_price_compare_answers.csv");
  std::vector<std::string> log_lines;
  GameServices s = services();
  SessionLogger::Options options;
  options.log_dir = dir_ / "session_logs";
  options.fallback_dir = [] { return std::nullopt; };
  options.on_error = [&log_lines](const std::string& line) { log_lines.push_back(line); };
  s.log = std::move(options);
  // Each key once the screen before it has had its half second, in which keys do nothing.
  media_.events = {InputEvent::key_down(Key::kSpace)};
  media_.on_wait_frame = [this](int frame) {
    if (frame == 40) media_.events.push_back(InputEvent::key_down(Key::kReturn));
    if (frame == 80) media_.events.push_back(InputEvent::key_down(Key::kEscape));
    if (frame == 120) media_.events.push_back(InputEvent::quit());
  };
  EXPECT_EQ(run_desktop(media_, out_, err_, std::move(s)), 1);
  EXPECT_NE(log().find(",stopped,"), std::string::npos);
  ASSERT_GE(log_lines.size(), 2u);
  EXPECT_EQ(log_lines[log_lines.size() - 2], "answers log: 1 unwritten row(s) lost:");
  EXPECT_NE(log_lines.back().find(",keyboard,"), std::string::npos) << log_lines.back();
}

}  // namespace
}  // namespace boralmi
