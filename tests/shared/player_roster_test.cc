#include "shared/player_roster.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "shared/answer_logger.h"
#include "shared/csv.h"
#include "shared/shared_session_logger.h"
#include "support/process_race.h"
#include "support/temp_folder.h"

namespace boralmi {
namespace {

namespace fs = std::filesystem;

TEST(PlayerRosterTest, NamesAndCodesRefusedOrTaken) {
  struct Case {
    std::string text;
    EntryProblem name, code;
  };
  const std::vector<Case> cases = {
      {"김영희", EntryProblem::none, EntryProblem::code_form},
      {"P017", EntryProblem::none, EntryProblem::none},
      {"ab-12", EntryProblem::none, EntryProblem::none},
      {"", EntryProblem::empty, EntryProblem::none},
      {"   ", EntryProblem::empty, EntryProblem::code_form},
      {"\u3000\u3000", EntryProblem::empty, EntryProblem::code_form},
      {std::string(20, 'a'), EntryProblem::none, EntryProblem::none},
      {std::string(21, 'a'), EntryProblem::too_long, EntryProblem::too_long},
      {"가나다라마바사아자차카타파하가나다라마바", EntryProblem::none, EntryProblem::too_long},
      {"가나다라마바사아자차카타파하가나다라마바사", EntryProblem::too_long, EntryProblem::too_long},
      {"김\t영희", EntryProblem::control, EntryProblem::code_form},
      {"김영희\n", EntryProblem::control, EntryProblem::code_form},
      {"김\x7f", EntryProblem::control, EntryProblem::code_form},
      {"P\x7f", EntryProblem::control, EntryProblem::control},
      {"\xea\xb9", EntryProblem::control, EntryProblem::code_form},  // cut inside a character
      {"../p1", EntryProblem::separator, EntryProblem::code_form},
      {"a\\b", EntryProblem::separator, EntryProblem::separator},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_name(c.text), c.name) << c.text;
    EXPECT_EQ(check_study_code(c.text), c.code) << c.text;
  }
  EXPECT_EQ(tidy_name(" \u3000김영희 "), "김영희");
}

// Names are kept in NFC, and a character that cannot be seen is refused: two
// names that look the same are one name.
TEST(PlayerRosterTest, NamesInNfcWithoutInvisibleCharacters) {
  struct Case {
    const char* name;
    std::string text;
    std::string tidy;
    EntryProblem problem;
  };
  const Case cases[] = {
      {"decomposed Hangul", "\u1100\u1175\u11B7\u110B\u1167\u11BC\u1112\u1174", "김영희", EntryProblem::none},
      {"composed Hangul", "김영희", "김영희", EntryProblem::none},
      {"an accent apart", "Rene\u0301e", "Ren\u00e9e", EntryProblem::none},
      {"marks out of order", "a\u0301\u0323", "\u1EA1\u0301", EntryProblem::none},
      {"zero-width space", "김영희\u200B", "김영희\u200B", EntryProblem::invisible},
      {"byte-order mark", "\uFEFF김영희", "\uFEFF김영희", EntryProblem::invisible},
      {"right-to-left override", "김\u202E영희", "김\u202E영희", EntryProblem::invisible},
      {"soft hyphen", "김\u00AD영희", "김\u00AD영희", EntryProblem::invisible},
      {"zero-width joiner", "김\u200D영희", "김\u200D영희", EntryProblem::invisible},
      {"Hangul filler", "김\u3164영희", "김\u3164영희", EntryProblem::invisible},
      {"variation selector", "김\uFE0F영희", "김\uFE0F영희", EntryProblem::invisible},
      {"a space between", "김 영희", "김 영희", EntryProblem::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tidy_name(c.text), c.tidy);
    EXPECT_EQ(check_name(tidy_name(c.text)), c.problem);
  }
  // Characters are counted once composed: 20 syllables typed as jamo are 20.
  std::string decomposed_21;
  for (int i = 0; i < 21; ++i) decomposed_21 += "\u1100\u1161";  // 가, as two jamo
  EXPECT_EQ(check_name(tidy_name(decomposed_21)), EntryProblem::too_long);
  EXPECT_EQ(check_name(tidy_name(decomposed_21.substr(0, 20 * 6))), EntryProblem::none);
}

class RosterTest : public ::testing::Test {
 protected:
  TempFolder folder_{"roster"};
  fs::path list() const { return folder_.path() / "players" / "players.json"; }
};

TEST_F(RosterTest, ChangesAreKeptAndReadBack) {
  PlayerRoster roster(folder_.path());
  EXPECT_EQ(roster.load(), "");
  EXPECT_TRUE(roster.players().empty());
  EXPECT_EQ(roster.log_dir_of(""), folder_.path());

  const RosterChange first = roster.add(" 김영희 ", "P017", "2026-12-16T10:00:00");
  ASSERT_TRUE(first.ok()) << first.error;
  const RosterChange second = roster.add("박철수", "", "2026-12-16T10:05:00");
  ASSERT_TRUE(second.ok()) << second.error;
  const std::string p1 = first.id, p2 = second.id;
  EXPECT_EQ(roster.log_dir_of(p2), folder_.path() / "players" / p2);
  EXPECT_TRUE(fs::is_directory(roster.log_dir_of(p2)));

  // A taken or refused name changes nothing on disk.
  const std::string before = file_bytes(list());
  EXPECT_EQ(roster.add("김영희", "", "").problem, EntryProblem::taken);
  EXPECT_EQ(roster.rename(p2, "김영희").problem, EntryProblem::taken);
  EXPECT_EQ(roster.add("a/b", "", "").problem, EntryProblem::separator);
  EXPECT_EQ(roster.set_code(p1, "P 017").problem, EntryProblem::code_form);
  EXPECT_EQ(roster.rename("p9", "누구").problem, EntryProblem::unknown_player);
  EXPECT_EQ(file_bytes(list()), before);

  ASSERT_TRUE(roster.rename(p2, "박철수 어르신").ok());
  ASSERT_TRUE(roster.set_code(p2, "P018").ok());
  ASSERT_TRUE(roster.remove(p1).ok());
  // The removed player's records stay, and their folder keeps them off the list.
  EXPECT_TRUE(fs::is_directory(folder_.path() / "players" / p1));
  const std::string p3 = roster.add("김영희", "", "2026-12-16T11:00:00").id;

  PlayerRoster again(folder_.path());
  EXPECT_EQ(again.load(), "");
  const std::vector<Player> expected = {{p2, "박철수 어르신", "P018", "2026-12-16T10:05:00"},
                                        {p3, "김영희", "", "2026-12-16T11:00:00"}};
  EXPECT_EQ(again.players(), expected);
}

// A study code is one player's on the device, whatever the case of its letters;
// each refusal names the field it is about, and changes nothing on disk.
TEST_F(RosterTest, StudyCodesAreUniqueAndRefusalsNameTheirField) {
  PlayerRoster roster(folder_.path());
  const std::string p1 = roster.add("김영희", "P017", "").id;
  const std::string p2 = roster.add("박철수", "", "").id;
  ASSERT_TRUE(roster.add("이순자", "", "").ok());  // two players without a code
  ASSERT_FALSE(p1.empty());
  ASSERT_FALSE(p2.empty());
  const std::string before = file_bytes(list());
  struct Case {
    const char* name;
    RosterChange change;
    EntryProblem problem;
    EntryField field;
  };
  const Case cases[] = {
      {"a new player with a code taken", roster.add("최민수", "P017", ""), EntryProblem::taken,
       EntryField::code},
      {"the same code in small letters", roster.add("최민수", "p017", ""), EntryProblem::taken,
       EntryField::code},
      {"a player given a code taken", roster.set_code(p2, "P017"), EntryProblem::taken, EntryField::code},
      {"a name and a code taken", roster.edit(p2, "박철수", "p017"), EntryProblem::taken, EntryField::code},
      {"a name taken", roster.edit(p2, "김영희", "P018"), EntryProblem::taken, EntryField::name},
      {"a code too long", roster.add("최민수", std::string(21, '1'), ""), EntryProblem::too_long,
       EntryField::code},
      {"a code with a slash", roster.add("최민수", "P/17", ""), EntryProblem::separator, EntryField::code},
      {"a name too long", roster.add(std::string(21, 'a'), "", ""), EntryProblem::too_long, EntryField::name},
      {"a name with a slash", roster.add("최/민수", "", ""), EntryProblem::separator, EntryField::name},
      {"a name that looks taken", roster.add("김영희\u200B", "", ""), EntryProblem::invisible,
       EntryField::name},
      {"a name taken, typed decomposed",
       roster.add("\u1100\u1175\u11B7\u110B\u1167\u11BC\u1112\u1174", "", ""), EntryProblem::taken,
       EntryField::name},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.change.problem, c.problem);
    EXPECT_EQ(c.change.field, c.field);
  }
  EXPECT_EQ(file_bytes(list()), before);
  // A player keeps their own code; a name and a code change in one save.
  ASSERT_TRUE(roster.edit(p1, "김영희", "p017").ok());
  ASSERT_TRUE(roster.edit(p2, "박철수 어르신", "P018").ok());
  PlayerRoster again(folder_.path());
  EXPECT_EQ(again.load(), "");
  EXPECT_EQ(again.find(p1)->code, "p017");
  EXPECT_EQ(again.find(p2)->name, "박철수 어르신");
  EXPECT_EQ(again.find(p2)->code, "P018");
}

// A full disk: the new player is not saved, and no empty folder of theirs stays.
TEST_F(RosterTest, FullDiskLeavesNoEmptyPlayerFolder) {
  const fs::path disk = folder_.path() / "disk";
  fs::create_directories(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  struct Unmount {
    fs::path dir;
    ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
  } unmount{disk};
  PlayerRoster roster(disk);
  const std::string first = roster.add("김영희", "", "").id;
  ASSERT_FALSE(first.empty());
  {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }
  const RosterChange change = roster.add("박철수", "", "");
  EXPECT_FALSE(change.ok());
  EXPECT_NE(change.error.find(std::strerror(ENOSPC)), std::string::npos) << change.error;
  std::vector<std::string> folders;
  for (const fs::directory_entry& entry : fs::directory_iterator(disk / "players")) {
    folders.push_back(entry.path().filename().string());
  }
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{first, "players.json"}));
  fs::remove(disk / "filler");
  ASSERT_TRUE(roster.add("박철수", "", "").ok());
  EXPECT_EQ(roster.players().size(), 2u);
}

TEST_F(RosterTest, DamagedListIsKeptAsideAndRebuiltFromTheFolders) {
  std::vector<Player> expected;
  {
    PlayerRoster roster(folder_.path());
    const std::string p1 = roster.add("김영희", "P017", "2026-12-16T10:00:00").id;
    const std::string p2 = roster.add("박철수", "", "2026-12-16T10:05:00").id;
    ASSERT_TRUE(roster.remove(roster.add("이순자", "", "2026-12-16T10:06:00").id).ok());
    expected = {{p1, "김영희", "P017", "2026-12-16T10:00:00"}, {p2, "박철수", "", "2026-12-16T10:05:00"}};
  }
  for (const std::string& damage :
       {std::string("{\"players\": [{\"id\": \"p1\", \"na"), std::string("\xff\xfe"),
        std::string("{\"players\": [{\"id\": \"../../etc\", \"name\": \"x\"}]}")}) {
    write_bytes(list(), damage);
    PlayerRoster roster(folder_.path());
    const std::string said = roster.load();
    EXPECT_NE(said.find("damaged"), std::string::npos) << said;
    EXPECT_EQ(roster.players(), expected);
    // The damaged list is kept, byte for byte, under a name of its own.
    bool kept = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(list().parent_path())) {
      kept = kept || (entry.path().filename().string().starts_with("players.json.damaged-") &&
                      file_bytes(entry.path()) == damage);
    }
    EXPECT_TRUE(kept);
    PlayerRoster again(folder_.path());
    EXPECT_EQ(again.load(), "");
    EXPECT_EQ(again.players(), expected);
  }
}

TEST_F(RosterTest, TwoCopiesAddingAtOnceLoseNoPlayer) {
  constexpr int kRounds = 12;
  const std::string failed = race_processes(2, kRounds, 300, 7, [&](int round, int process) {
    PlayerRoster roster(folder_.path());
    return roster.add("사람 " + std::to_string(process) + "-" + std::to_string(round), "", "").ok();
  });
  ASSERT_EQ(failed, "");
  PlayerRoster roster(folder_.path());
  EXPECT_EQ(roster.load(), "");
  std::set<std::string> ids, names;
  for (const Player& player : roster.players()) {
    ids.insert(player.id);
    names.insert(player.name);
  }
  EXPECT_EQ(roster.players().size(), 2u * kRounds);
  EXPECT_EQ(ids.size(), 2u * kRounds);
  EXPECT_EQ(names.size(), 2u * kRounds);
}

// Two copies of the game that cannot see each other's lists (two pages whose
// store has not answered yet each have files of their own) both add players:
// no id is made twice, and every id made is one the list accepts when read
// back, after the largest id an earlier version could count to as well.
TEST_F(RosterTest, IdsMadeAreAcceptedAndUniqueAcrossTwoRosters) {
  const fs::path there = folder_.path() / "other copy";
  fs::create_directories(folder_.path() / "players" / "p99999999999");
  PlayerRoster here_roster(folder_.path());
  PlayerRoster there_roster(there);
  std::set<std::string> ids;
  for (int i = 0; i < 40; ++i) {
    for (PlayerRoster* roster : {&here_roster, &there_roster}) {
      const RosterChange added = roster->add("사람 " + std::to_string(i), "", "2026-12-16T10:00:00");
      ASSERT_TRUE(added.ok()) << added.error;
      EXPECT_TRUE(is_player_id(added.id)) << added.id;
      EXPECT_TRUE(ids.insert(added.id).second) << added.id << " made twice";
    }
  }
  for (const fs::path& dir : {folder_.path(), there}) {
    PlayerRoster again(dir);
    EXPECT_EQ(again.load(), "") << dir;
    EXPECT_EQ(again.players().size(), 40u) << dir;
  }
  struct Case {
    std::string_view id;
    bool accepted;
  };
  for (const Case& c : std::vector<Case>{{"p1", true},
                                         {"p99999999999", true},
                                         {"p100000000000", false},
                                         {"p0", false},
                                         {"p01", false},
                                         {"p0123456789abcdef", true},
                                         {"p0123456789ABCDEF", false},
                                         {"p0123456789abcde", false},
                                         {"p0123456789abcdef0", false},
                                         {"..", false},
                                         {"p1/..", false}}) {
    EXPECT_EQ(is_player_id(c.id), c.accepted) << c.id;
  }
}

// A store that answers late brings back the list it kept, beside the one this
// copy made meanwhile: the players' own folders of both are there, and the
// list read is the one on file with the players it lacks behind it, a taken
// name numbered; a removed player stays off. The next change writes it whole.
TEST_F(RosterTest, PlayersOfFoldersTheListLacksJoinIt) {
  const fs::path kept = folder_.path() / "kept";
  PlayerRoster kept_roster(kept);
  const std::string yeonghui = kept_roster.add("김영희", "P017", "2026-12-16T09:00:00").id;
  const std::string other_sunja = kept_roster.add("이순자", "", "2026-12-16T09:05:00").id;
  const std::string removed = kept_roster.add("박철수", "", "2026-12-16T09:06:00").id;
  ASSERT_TRUE(kept_roster.remove(removed).ok());
  const std::string longest = "가나다라마바사아자차카타파하가나다라마바";  // 20 characters
  const std::string other_longest = kept_roster.add(longest, "", "2026-12-16T09:07:00").id;

  PlayerRoster roster(folder_.path());
  const std::string sunja = roster.add("이순자", "", "2026-12-16T10:00:00").id;
  const std::string own_longest = roster.add(longest, "", "2026-12-16T10:01:00").id;
  for (const std::string& id : {yeonghui, other_sunja, removed, other_longest}) {
    fs::copy(kept / "players" / id, folder_.path() / "players" / id, fs::copy_options::recursive);
  }
  const std::vector<Player> expected = {
      {sunja, "이순자", "", "2026-12-16T10:00:00"},
      {own_longest, longest, "", "2026-12-16T10:01:00"},
      {yeonghui, "김영희", "P017", "2026-12-16T09:00:00"},
      {other_sunja, "이순자 2", "", "2026-12-16T09:05:00"},
      {other_longest, "가나다라마바사아자차카타파하가나다라 2", "", "2026-12-16T09:07:00"}};
  EXPECT_EQ(roster.load(), "");
  EXPECT_EQ(roster.players(), expected);

  const std::string later = roster.add("정미숙", "", "2026-12-16T11:00:00").id;
  EXPECT_NE(file_bytes(list()).find("이순자 2"), std::string::npos);
  PlayerRoster again(folder_.path());
  EXPECT_EQ(again.load(), "");
  std::vector<Player> after = expected;
  after.push_back({later, "정미숙", "", "2026-12-16T11:00:00"});
  EXPECT_EQ(again.players(), after);
}

// Logs of a few games, as the loggers write them, in a folder.
class MoveGameTest : public ::testing::Test {
 protected:
  const std::string sessions_ = session_log_file_name("g");
  const std::string answers_ = answer_log_file_name("g");

  static std::string header(std::span<const std::string_view> columns) { return csv_record(columns); }
  static std::string session_row(const std::string& started_at, int answered) {
    const std::vector<std::string> fields = {"g",  "stopped", started_at, started_at,
                                             "60", "ko",      "0",        std::to_string(answered),
                                             "0",  "0",       "0",        std::to_string(answered)};
    return csv_record(fields);
  }
  static std::string answer_row(const std::string& started_at, int number) {
    const std::vector<std::string> fields = {started_at,  std::to_string(number),
                                             "1",         std::to_string(number),
                                             "cheaper",   "사과는 1,000원, \"배\"는",
                                             "사과 | 배", "사과",
                                             "사과",      "1",
                                             "900",       "touch",
                                             started_at};
    return csv_record(fields);
  }
  // Two games; a damaged row between them, and the first game's answers after it.
  void write_logs(const fs::path& dir) {
    fs::create_directories(dir);
    write_bytes(dir / sessions_, header(SESSION_LOG_COLUMNS) + session_row("2026-12-15T10:00:00", 2) +
                                     "broken,row\r\n" + session_row("2026-12-16T10:00:00", 3));
    write_bytes(dir / answers_,
                header(ANSWER_LOG_COLUMNS) + answer_row("2026-12-15T10:00:00", 1) +
                    answer_row("2026-12-16T10:00:00", 1) + answer_row("2026-12-15T10:00:00", 2) +
                    answer_row("2026-12-16T10:00:00", 2) + answer_row("2026-12-16T10:00:00", 3));
    write_bytes(dir / sidecar_name(sessions_), "{}\n");
  }
  // Moves the last game, the move recorded in the journal of the logs' players' folder.
  std::optional<std::string> move(const fs::path& from, const fs::path& to, MovedGame* moved = nullptr) {
    return move_last_game(journal(), from, to, sessions_, answers_, {}, moved);
  }
  fs::path journal() const { return folder_.path() / "players" / MOVE_JOURNAL_FILE_NAME; }
  // No temporary file and no move journal left under `dir`.
  static void expect_no_temporaries(const fs::path& dir) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(name.ends_with(".tmp") || name == MOVE_JOURNAL_FILE_NAME) << entry.path();
    }
  }
  TempFolder folder_{"move"};
};

TEST_F(MoveGameTest, TheLastGameMovesWholeAndNothingElseChanges) {
  const fs::path from = folder_.path(), to = folder_.path() / "players" / "p2";
  write_logs(from);
  MovedGame moved;
  EXPECT_EQ(move(from, to, &moved), std::nullopt);
  EXPECT_EQ(moved.started_at, "2026-12-16T10:00:00");
  EXPECT_EQ(moved.answers, 3);
  EXPECT_EQ(file_bytes(from / sessions_),
            header(SESSION_LOG_COLUMNS) + session_row("2026-12-15T10:00:00", 2) + "broken,row\r\n");
  EXPECT_EQ(file_bytes(from / answers_), header(ANSWER_LOG_COLUMNS) + answer_row("2026-12-15T10:00:00", 1) +
                                             answer_row("2026-12-15T10:00:00", 2));
  EXPECT_EQ(file_bytes(to / sessions_), header(SESSION_LOG_COLUMNS) + session_row("2026-12-16T10:00:00", 3));
  EXPECT_EQ(file_bytes(to / answers_), header(ANSWER_LOG_COLUMNS) + answer_row("2026-12-16T10:00:00", 1) +
                                           answer_row("2026-12-16T10:00:00", 2) +
                                           answer_row("2026-12-16T10:00:00", 3));
  EXPECT_EQ(file_bytes(to / sidecar_name(sessions_)), "{}\n");

  // Moved back, it goes behind the game that is there; a folder with no game left moves nothing.
  EXPECT_EQ(move(to, from, &moved), std::nullopt);
  EXPECT_EQ(file_bytes(to / sessions_), header(SESSION_LOG_COLUMNS));
  EXPECT_EQ(file_bytes(from / sessions_), header(SESSION_LOG_COLUMNS) +
                                              session_row("2026-12-15T10:00:00", 2) + "broken,row\r\n" +
                                              session_row("2026-12-16T10:00:00", 3));
  EXPECT_EQ(move(to, from, &moved), std::nullopt);
  EXPECT_EQ(moved.started_at, "");
  expect_no_temporaries(folder_.path());
}

// A game in both folders (a move killed midway, by a version without the
// journal): moved again, it is in the target once and gone from the source.
TEST_F(MoveGameTest, MovingAGameAgainAddsNothingTwice) {
  const fs::path from = folder_.path(), to = folder_.path() / "players" / "p2";
  write_logs(from);
  fs::create_directories(to);
  const std::string game = session_row("2026-12-16T10:00:00", 3);
  const std::string answers = answer_row("2026-12-16T10:00:00", 1) + answer_row("2026-12-16T10:00:00", 2) +
                              answer_row("2026-12-16T10:00:00", 3);
  write_bytes(to / sessions_, header(SESSION_LOG_COLUMNS) + game);
  write_bytes(to / answers_, header(ANSWER_LOG_COLUMNS) + answers);
  MovedGame moved;
  EXPECT_EQ(move(from, to, &moved), std::nullopt);
  EXPECT_EQ(moved.answers, 3);
  EXPECT_EQ(file_bytes(to / sessions_), header(SESSION_LOG_COLUMNS) + game);
  EXPECT_EQ(file_bytes(to / answers_), header(ANSWER_LOG_COLUMNS) + answers);
  EXPECT_EQ(file_bytes(from / sessions_),
            header(SESSION_LOG_COLUMNS) + session_row("2026-12-15T10:00:00", 2) + "broken,row\r\n");
  EXPECT_EQ(file_bytes(from / answers_), header(ANSWER_LOG_COLUMNS) + answer_row("2026-12-15T10:00:00", 1) +
                                             answer_row("2026-12-15T10:00:00", 2));
  expect_no_temporaries(folder_.path());
}

// The game named moves, not a newer row (a game left before its first answer,
// which the past games do not show); a game no log holds moves nothing.
TEST_F(MoveGameTest, TheGameNamedMoves) {
  const fs::path from = folder_.path(), to = folder_.path() / "players" / "p2";
  write_logs(from);
  const std::string stray = session_row("2026-12-16T11:00:00", 0);
  write_bytes(from / sessions_, file_bytes(from / sessions_) + stray);
  MovedGame moved;
  EXPECT_EQ(move_last_game(journal(), from, to, sessions_, answers_, "2026-12-16T10:00:00", &moved),
            std::nullopt);
  EXPECT_EQ(moved.started_at, "2026-12-16T10:00:00");
  EXPECT_EQ(file_bytes(to / sessions_), header(SESSION_LOG_COLUMNS) + session_row("2026-12-16T10:00:00", 3));
  EXPECT_TRUE(file_bytes(from / sessions_).ends_with("broken,row\r\n" + stray));
  EXPECT_EQ(move_last_game(journal(), from, to, sessions_, answers_, "2026-12-17T10:00:00", &moved),
            std::nullopt);
  EXPECT_EQ(moved.started_at, "");
}

TEST_F(MoveGameTest, FullDiskRefusesTheMoveAndChangesNothing) {
  const fs::path disk = folder_.path() / "disk";
  fs::create_directories(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  struct Unmount {
    fs::path dir;
    ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
  } unmount{disk};
  const fs::path from = disk / "logs", to = disk / "logs" / "players" / "p1";
  write_logs(from);
  fs::create_directories(to);
  {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }
  const std::string sessions = file_bytes(from / sessions_), answers = file_bytes(from / answers_);
  const std::optional<std::string> error = move(from, to);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find(std::strerror(ENOSPC)), std::string::npos) << *error;
  EXPECT_EQ(file_bytes(from / sessions_), sessions);
  EXPECT_EQ(file_bytes(from / answers_), answers);
  EXPECT_FALSE(fs::exists(to / sessions_));
  EXPECT_FALSE(fs::exists(to / answers_));
  expect_no_temporaries(disk);
}

}  // namespace
}  // namespace boralmi
