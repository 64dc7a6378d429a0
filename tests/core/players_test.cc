// The players of one device on the desktop: the menu's "사람 고르기", the list,
// a new player typed in Hangul (the input method's composition shown as it is
// typed), each player's games in a folder of their own, and the past games of
// the current player only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/game_fixture.h"

namespace boralmi {
namespace {

namespace fs = std::filesystem;

class PlayersTest : public PlayersGameTest {
 public:
  // Text as SDL hands it over: in events of whole characters, each of at most 31 bytes.
  static void push_text(std::string_view text, bool composing = false) {
    while (!text.empty()) {
      size_t size = std::min<size_t>(text.size(), SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
      while (size < text.size() && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
      SDL_Event e{};
      e.type = composing ? SDL_TEXTEDITING : SDL_TEXTINPUT;
      std::memcpy(composing ? e.edit.text : e.text.text, text.data(), size);
      SDL_PushEvent(&e);
      text.remove_prefix(size);
    }
  }
  void open_form() {
    press(ScreenButton::kOtherPlayer);
    ASSERT_EQ(game_->current_state(), GameState::kPlayers);
    press(ScreenButton::kAddPlayer);
    ASSERT_EQ(game_->current_state(), GameState::kNewPlayer);
  }
  // Types a new player in and presses Return.
  void type_in(const char* name, const char* code = "") {
    open_form();
    push_text(name);
    push_key(SDLK_TAB);
    push_text(code);
    push_key(SDLK_RETURN);
    frame();
    settle();
  }
  // Adds a new player; on the list that shows again, the ring on the new
  // name, Return chooses them.
  void add(const char* name, const char* code = "") {
    type_in(name, code);
    ASSERT_EQ(game_->current_state(), GameState::kPlayers);
    push_key(SDLK_RETURN);
    frame();
    settle();
  }
  // Plays one answer and leaves the game.
  void play_one() {
    start_game();
    answer_and_wait();
    leave_game();
  }
  fs::path player_dir(const Player& player) const { return dir_ / "session_logs" / "players" / player.id; }
};

TEST_F(PlayersTest, ANewPlayerTypedInHangulPlaysOnTheirOwnRecord) {
  play_one();  // the unnamed player's game, from before any name
  const std::string unnamed_answers = read_file(answers_path());
  ASSERT_EQ(rows().size(), 1u);

  open_form();
  // The composition shows as it is typed; only what the input method ends goes in.
  push_text("ㄱ", true);
  frame();
  EXPECT_EQ(peer().player_form().composing, "ㄱ");
  push_text("기", true);
  push_text("김");
  push_text("영희x");
  push_key(SDLK_i);  // a letter key is the field's, never the guide's
  push_key(SDLK_BACKSPACE);
  frame();
  EXPECT_EQ(game_->current_state(), GameState::kNewPlayer);
  EXPECT_EQ(peer().player_form().name, "김영희");
  EXPECT_EQ(peer().player_form().composing, "");
  push_key(SDLK_TAB);
  push_text("P017");
  push_key(SDLK_RETURN);
  frame();
  settle();
  // Added, not chosen: the list shows again, the ring on the new name;
  // Return chooses it.
  ASSERT_EQ(game_->current_state(), GameState::kPlayers);
  EXPECT_EQ(game_->players().current(), nullptr) << "the unnamed player still plays";
  EXPECT_EQ(peer().player_labels(), (std::vector<std::string>{"김영희", "이름 없이 하기"}));
  EXPECT_EQ(peer().button_focus_index(), 0);
  push_key(SDLK_RETURN);
  frame();
  settle();
  ASSERT_EQ(game_->current_state(), GameState::kMenu);
  ASSERT_NE(game_->players().current(), nullptr);
  const Player player = *game_->players().current();
  EXPECT_EQ(player.name, "김영희");
  EXPECT_EQ(player.code, "P017");

  play_one();
  // The player's rows in their folder, in the same formats; the unnamed logs untouched.
  const std::string own_answers = read_file(player_dir(player) / answers_path().filename());
  EXPECT_EQ(parse_csv(own_answers)->size(), 2u);
  EXPECT_EQ(parse_csv(read_file(player_dir(player) / log_path().filename()))->size(), 2u);
  EXPECT_EQ(own_answers.substr(0, own_answers.find('\n')),
            unnamed_answers.substr(0, unnamed_answers.find('\n')));
  EXPECT_EQ(read_file(answers_path()), unnamed_answers);
  EXPECT_EQ(rows().size(), 1u);

  push_key(SDLK_r);
  frame();
  EXPECT_EQ(peer().progress_view().title, "김영희 님의 지난 기록");
  EXPECT_EQ(peer().progress_view().games.size(), 1u);

  // The next start plays as the same player; the list offers the unnamed one too.
  open_game(1440, 900);
  ASSERT_NE(game_->players().current(), nullptr);
  EXPECT_EQ(game_->players().current()->id, player.id);
  press(ScreenButton::kOtherPlayer);
  EXPECT_EQ(peer().player_labels(), (std::vector<std::string>{"김영희", "이름 없이 하기"}));
  press(ScreenButton::kPlayer, 1);
  EXPECT_EQ(game_->current_state(), GameState::kMenu);
  EXPECT_EQ(game_->players().current(), nullptr);
  play_one();
  EXPECT_EQ(rows().size(), 2u);
  EXPECT_EQ(read_file(player_dir(player) / answers_path().filename()), own_answers);
}

TEST_F(PlayersTest, ARefusedEntrySaysWhyAndWritesNothing) {
  add("김영희", "P017");
  ASSERT_EQ(game_->players().list().size(), 1u);
  const fs::path list = dir_ / "session_logs" / "players" / "players.json";
  const std::string before = read_file(list);
  struct Case {
    const char* name;
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {"", "", "이름을 적어 주세요."},
      {"   ", "", "이름을 적어 주세요."},
      {"김영희", "", "같은 이름이 이미 있습니다. 다른 이름을 적어 주세요."},
      {"김/영희", "", "이름에는 빗금(/)이나 역빗금(\\)을 쓸 수 없습니다."},
      {"가나다라마바사아자차카타파하가나다라마바사", "", "이름은 20자까지 적을 수 있습니다."},
      {"이순자", "P 017", "연구 번호는 영문, 숫자, 붙임표(-)로 20자까지 적어 주세요."},
      // The study code's own refusals name the study code.
      {"이순자", "p017", "같은 연구 번호를 쓰는 사람이 이미 있습니다. 다른 번호를 적어 주세요."},
      {"이순자", "P01234567890123456789", "연구 번호는 20자까지 적을 수 있습니다."},
      {"이순자", "P/017", "연구 번호는 영문, 숫자, 붙임표(-)로 20자까지 적어 주세요."},
      {"김영희\u200B", "", "이름에 눈에 보이지 않는 글자가 섞여 있습니다. 이름을 지우고 다시 적어 주세요."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    push_key(SDLK_ESCAPE);  // from the form back to the list, and to the menu
    frame();
    settle();
    push_key(SDLK_ESCAPE);
    frame();
    settle();
    ASSERT_EQ(game_->current_state(), GameState::kMenu);
    type_in(c.name, c.code);
    EXPECT_EQ(game_->current_state(), GameState::kNewPlayer);
    EXPECT_EQ(peer().player_form().message, c.message);
    EXPECT_EQ(game_->players().list().size(), 1u);
    EXPECT_EQ(read_file(list), before);
  }
}

TEST_F(PlayersTest, AChangedNameAndARemovedPlayerKeepTheirRecords) {
  add("김영희", "P017");
  const std::string id = game_->players().current()->id;
  play_one();
  const fs::path answers = dir_ / "session_logs" / "players" / id / answers_path().filename();
  const std::string played = read_file(answers);

  press(ScreenButton::kOtherPlayer);
  press(ScreenButton::kEditPlayer);
  ASSERT_EQ(game_->current_state(), GameState::kNewPlayer);
  EXPECT_EQ(peer().player_form().name, "김영희");
  EXPECT_EQ(peer().player_form().code, "P017");
  push_key(SDLK_BACKSPACE);
  push_text("자");
  push_key(SDLK_RETURN);
  frame();
  settle();
  ASSERT_EQ(game_->current_state(), GameState::kMenu);
  EXPECT_EQ(game_->players().current()->name, "김영자");
  EXPECT_EQ(game_->players().current()->id, id);
  EXPECT_EQ(game_->players().current()->code, "P017");

  press(ScreenButton::kOtherPlayer);
  press(ScreenButton::kEditPlayer);
  press(ScreenButton::kRemovePlayer);
  EXPECT_EQ(game_->current_state(), GameState::kPlayers);
  EXPECT_EQ(game_->players().current(), nullptr);
  EXPECT_TRUE(game_->players().list().empty());
  EXPECT_EQ(read_file(answers), played) << "the removed player's records stay";
}

TEST_F(PlayersTest, TheLastGameMovesWholeToAnotherPlayer) {
  // Games join their answers by the second they started: a clock as a person's, never two in one second.
  auto now = std::make_shared<std::chrono::system_clock::time_point>(std::chrono::system_clock::now());
  wall_clock = [now] { return *now += std::chrono::seconds(10); };
  open_game(1440, 900);
  add("김영희");
  const Player first = *game_->players().current();
  add("이순자");
  const Player second = *game_->players().current();
  press(ScreenButton::kOtherPlayer);
  press(ScreenButton::kPlayer, 0);
  ASSERT_EQ(game_->players().current()->id, first.id);
  play_one();
  const std::string first_game = read_file(player_dir(first) / answers_path().filename());
  play_one();  // 이순자 played on 김영희's record
  const std::string both_games = read_file(player_dir(first) / answers_path().filename());

  push_key(SDLK_r);
  frame();
  settle();
  ASSERT_EQ(peer().progress_view().games.size(), 2u);
  push_key(SDLK_m);
  frame();
  settle();
  ASSERT_EQ(game_->current_state(), GameState::kPlayers);
  EXPECT_EQ(peer().player_labels(), (std::vector<std::string>{"이순자", "이름 없는 기록"}));
  // Escape from the question changes nothing.
  press(ScreenButton::kPlayer, 0);
  ASSERT_EQ(game_->current_state(), GameState::kMoveGame);
  push_key(SDLK_ESCAPE);
  frame();
  settle();
  EXPECT_EQ(game_->current_state(), GameState::kProgress);
  EXPECT_EQ(read_file(player_dir(first) / answers_path().filename()), both_games);

  push_key(SDLK_m);
  frame();
  settle();
  press(ScreenButton::kPlayer, 0);
  press(ScreenButton::kConfirmMove);
  ASSERT_EQ(game_->current_state(), GameState::kProgress);
  EXPECT_EQ(peer().progress_view().games.size(), 1u);
  // The second game's rows, whole, are 이순자's now; none stays behind, none is doubled.
  EXPECT_EQ(read_file(player_dir(first) / answers_path().filename()), first_game);
  const std::string moved = read_file(player_dir(second) / answers_path().filename());
  const std::string header = first_game.substr(0, first_game.find("\r\n") + 2);
  EXPECT_EQ(moved, header + both_games.substr(first_game.size()));
  EXPECT_EQ(parse_csv(read_file(player_dir(second) / log_path().filename()))->size(), 2u);
  EXPECT_EQ(parse_csv(read_file(player_dir(first) / log_path().filename()))->size(), 2u);
}

}  // namespace
}  // namespace boralmi
