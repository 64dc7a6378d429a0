// Reading aloud: the switch, and what the game reads when, through a voice
// that records what it is given.
#include <gtest/gtest.h>

#include <filesystem>

#include "content/speech_form.h"
#include "core/game_fixture.h"
#include "support/fake_media.h"

namespace boralmi {
namespace {

using Sentences = std::vector<std::string>;

class ReadingTest : public ::testing::Test {
 public:
  void SetUp() override {
    dir_ = fresh_temp_dir("reading");
    media_.base_dir = (dir_ / "base").string();
    media_.data_dir = (dir_ / "data").string();
    media_.recorded_speech.voice = true;
    open_game();
  }
  void TearDown() override {
    game_.reset();
    std::filesystem::remove_all(dir_);
  }

  void open_game() {
    game_.reset();
    GameServices services;
    services.random = std::make_unique<Mt19937Random>(2202);
    game_ = std::make_unique<Game>(media_, make_screen_config(1440, 900), kDesktopHost, std::move(services));
  }
  // One input, then the frames of the rest after a change of screen.
  void press(InputEvent event) {
    media_.events = {event};
    game_->handle_events();
    for (int i = 0; i < INPUT_REST_FRAMES; ++i) game_->update();
  }
  void key(Key k) { press(InputEvent::key_down(k)); }
  const Sentences& last_reading() const { return media_.recorded_speech.readings.back(); }
  Sentences question_read() { return question_speech(ChoiceGamePeer(*game_).current_trial()); }

  std::filesystem::path dir_;
  FakeMedia media_;
  std::unique_ptr<Game> game_;
};

TEST_F(ReadingTest, SwitchIsOffByDefaultAndRememberedOnTheDevice) {
  EXPECT_TRUE(game_->reading().offered());
  EXPECT_FALSE(game_->reading().on());
  key(Key::kS);
  EXPECT_TRUE(game_->reading().on());
  EXPECT_EQ(game_->current_state(), GameState::kMenu);
  EXPECT_EQ(media_.load_setting("reading"), "on");

  open_game();  // the next run of the program
  EXPECT_TRUE(game_->reading().on());
  EXPECT_TRUE(game_->apply(Command{.kind = Command::Kind::kReading, .on = false}));
  EXPECT_FALSE(game_->reading().on());
  open_game();
  EXPECT_FALSE(game_->reading().on());
  // The switch is the menu's only: the page's action does nothing during play.
  key(Key::kSpace);
  EXPECT_FALSE(game_->apply(Command{.kind = Command::Kind::kReading, .on = true}));
}

TEST_F(ReadingTest, TheMenuSwitchIsAButtonOfItsOwn) {
  const std::vector<PlacedButton> buttons = ChoiceGamePeer(*game_).buttons_on_show();
  ASSERT_EQ(buttons.size(), 5u);
  ASSERT_EQ(buttons.back().button, ScreenButton::kReading);
  const Rect reading = buttons.back().rect;
  press(InputEvent::mouse_down({reading.centerx(), reading.centery()}));
  EXPECT_TRUE(game_->reading().on());
  EXPECT_EQ(game_->current_state(), GameState::kMenu);
  // By keys: down to "사람 고르기", right to the switch, Space turns it off again.
  key(Key::kDown);
  key(Key::kDown);
  key(Key::kRight);
  key(Key::kSpace);
  EXPECT_FALSE(game_->reading().on());
  EXPECT_EQ(game_->current_state(), GameState::kMenu);
  const Rect start = buttons.front().rect;
  press(InputEvent::mouse_down({start.centerx(), start.centery()}));
  EXPECT_EQ(game_->current_state(), GameState::kPlaying);
}

TEST_F(ReadingTest, NoVoiceNoSwitchAndNothingRead) {
  media_.recorded_speech.voice = false;
  EXPECT_FALSE(game_->reading().offered());
  EXPECT_EQ(ChoiceGamePeer(*game_).buttons_on_show().size(), 4u);  // without the switch
  key(Key::kS);
  EXPECT_FALSE(game_->apply(Command{.kind = Command::Kind::kReading, .on = true}));
  EXPECT_FALSE(game_->reading().on());
  EXPECT_EQ(media_.load_setting("reading"), std::nullopt);
  key(Key::kSpace);
  key(Key::kReturn);
  EXPECT_TRUE(media_.recorded_speech.readings.empty());
}

TEST_F(ReadingTest, SwitchedOffNothingIsRead) {
  key(Key::kSpace);
  key(Key::kH);
  key(Key::kReturn);
  EXPECT_TRUE(media_.recorded_speech.readings.empty());
}

TEST_F(ReadingTest, QuestionThenFeedbackThenAgain) {
  key(Key::kS);
  key(Key::kSpace);
  ASSERT_EQ(media_.recorded_speech.readings.size(), 1u);
  const Sentences question = question_read();
  EXPECT_EQ(last_reading(), question);
  EXPECT_EQ(last_reading().back().rfind("네 번째, ", 0), 0u);

  // "다시 듣기": the key H, the page's button, and the desktop's button in the top bar.
  key(Key::kH);
  EXPECT_TRUE(game_->apply(Command{.kind = Command::Kind::kReadAgain}));
  press(InputEvent::mouse_down({720, 60}));
  ASSERT_EQ(media_.recorded_speech.readings.size(), 4u);
  EXPECT_EQ(last_reading(), question);
  EXPECT_EQ(game_->current_state(), GameState::kPlaying);

  // A wrong answer stops the voice and reads the feedback with the right answer.
  ChoiceGamePeer(*game_).set_right_answer(1);
  const std::string right = ChoiceGamePeer(*game_).current_trial().options[1];
  const int cancels = media_.recorded_speech.cancels;
  key(Key::kReturn);
  EXPECT_GT(media_.recorded_speech.cancels, cancels);
  EXPECT_EQ(last_reading(), spoken_sentences(ChoiceGamePeer(*game_).feedback_text()));
  EXPECT_NE(last_reading().back().find("정답은"), std::string::npos);
  EXPECT_EQ(last_reading().back().find_first_of("0123456789"), std::string::npos);

  // H during the feedback reads the question again; going on reads the next one.
  key(Key::kH);
  EXPECT_EQ(last_reading(), question);
  key(Key::kSpace);
  EXPECT_EQ(last_reading(), question_read());
  EXPECT_NE(last_reading(), question);
}

// A level with no right answer says so kindly, on screen and aloud, and no "0문제".
TEST_F(ReadingTest, ALevelWithNoRightAnswer) {
  key(Key::kS);
  key(Key::kSpace);
  for (int i = 0; i < TRIALS_PER_LEVEL; ++i) {
    ChoiceGamePeer(*game_).set_right_answer(1);
    key(Key::kReturn);
    key(Key::kSpace);
  }
  ASSERT_EQ(game_->current_state(), GameState::kLevelComplete);
  EXPECT_EQ(ChoiceGamePeer(*game_).summary_lines(),
            std::vector<std::string>{"이번에는 맞힌 문제가 없습니다. 다음에는 천천히 해 보세요."});
  EXPECT_EQ(last_reading(), (Sentences{"일 단계를 마쳤습니다.", "이번에는 맞힌 문제가 없습니다.",
                                       "다음에는 천천히 해 보세요."}));
}

TEST_F(ReadingTest, LevelResultAndLeavingForTheMenu) {
  key(Key::kS);
  key(Key::kSpace);
  for (int i = 0; i < TRIALS_PER_LEVEL; ++i) {
    ChoiceGamePeer(*game_).set_right_answer(0);
    key(Key::kReturn);
    key(Key::kSpace);
  }
  ASSERT_EQ(game_->current_state(), GameState::kLevelComplete);
  EXPECT_EQ(last_reading(), (Sentences{"일 단계를 마쳤습니다.", "다섯 문제 가운데 다섯 문제를 맞혔습니다."}));

  key(Key::kSpace);
  const int cancels = media_.recorded_speech.cancels;
  key(Key::kEscape);  // asks first; "그만하기" is right of "계속하기"
  key(Key::kRight);
  key(Key::kSpace);
  EXPECT_EQ(game_->current_state(), GameState::kMenu);
  EXPECT_GT(media_.recorded_speech.cancels, cancels);
}

}  // namespace
}  // namespace boralmi
