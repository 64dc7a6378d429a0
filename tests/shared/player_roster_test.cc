#include "shared/player_roster.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "support/process_race.h"
#include "support/temp_folder.h"
#include "support/tmpfs.h"

namespace boralmi {
namespace {

namespace fs = std::filesystem;

// The same text can pass as one and fail as the other: an empty code is accepted, an empty name is
// not. 20 Hangul syllables, 60 bytes in UTF-8, fit a name, so its limit counts characters, while
// as a code they are too long, which is reported ahead of their form. Otherwise the first
// offending character settles the answer for the code: "../p1" stops at the dot as code_form,
// "a\b" at the backslash as separator.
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
  // The trimming covers the ideographic space U+3000 as well as the ASCII space, at both ends.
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

// GoogleTest builds a new fixture object for each test, so each one starts with an empty folder
// and no list file.
class RosterTest : public ::testing::Test {
 protected:
  TempFolder folder_{"roster"};
  // The tests read and overwrite this file directly, so the path has to match the place where
  // PlayerRoster keeps its list.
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

// The list and the players' own files are read by people too: their bytes are
// these, UTF-8 as typed, one player a line, whatever writes them.
TEST_F(RosterTest, TheFilesKeepTheirForm) {
  PlayerRoster roster(folder_.path());
  const std::string p1 = roster.add("김영희", "P017", "2026-12-16T10:00:00").id;
  const std::string p2 = roster.add("박 \"철수\"", "", "2026-12-16T10:05:00").id;
  ASSERT_TRUE(roster.remove(p1).ok());
  const std::string p3 = roster.add("이순자", "", "2026-12-16T10:06:00").id;
  EXPECT_EQ(file_bytes(list()),
            "{\n  \"players\": [\n"
            "    {\"id\": \"" +
                p2 +
                "\", \"name\": \"박 \\\"철수\\\"\", \"code\": \"\", \"created\": \"2026-12-16T10:05:00\"},\n"
                "    {\"id\": \"" +
                p3 +
                "\", \"name\": \"이순자\", \"code\": \"\", \"created\": \"2026-12-16T10:06:00\"}\n"
                "  ]\n}\n");
  EXPECT_EQ(file_bytes(folder_.path() / "players" / p1 / PLAYER_FILE_NAME),
            "{\"id\": \"" + p1 +
                "\", \"name\": \"김영희\", \"code\": \"P017\", \"created\": \"2026-12-16T10:00:00\", "
                "\"removed\": true}\n");
  ASSERT_TRUE(roster.remove(p2).ok());
  ASSERT_TRUE(roster.remove(p3).ok());
  EXPECT_EQ(file_bytes(list()), "{\n  \"players\": []\n}\n");
}

// A player's order of levels: written only when adaptive, so that the files of
// players of the fixed order keep their bytes; read back, changed in the same
// save as the name, and a list from before the choice reads as the fixed order.
TEST_F(RosterTest, TheOrderOfLevelsIsKeptWithThePlayer) {
  PlayerRoster roster(folder_.path());
  const std::string p1 = roster.add("김영희", "", "2026-12-16T10:00:00", LevelOrder::kAdaptive).id;
  const std::string p2 = roster.add("박철수", "S-1", "2026-12-16T10:05:00").id;
  EXPECT_EQ(file_bytes(folder_.path() / "players" / p1 / PLAYER_FILE_NAME),
            "{\"id\": \"" + p1 +
                "\", \"name\": \"김영희\", \"code\": \"\", \"created\": \"2026-12-16T10:00:00\", "
                "\"levels\": \"adaptive\", \"removed\": false}\n");
  EXPECT_EQ(file_bytes(folder_.path() / "players" / p2 / PLAYER_FILE_NAME).find("levels"), std::string::npos);
  ASSERT_TRUE(roster.edit(p2, "박철수", "S-1", LevelOrder::kAdaptive).ok());
  ASSERT_TRUE(roster.edit(p1, "김영희 님", "", LevelOrder::kFixed).ok());
  ASSERT_TRUE(roster.rename(p2, "박철수 어르신").ok()) << "a change without the order keeps it";

  PlayerRoster again(folder_.path());
  ASSERT_EQ(again.load(), "");
  ASSERT_EQ(again.players().size(), 2u);
  EXPECT_EQ(again.find(p1)->levels, LevelOrder::kFixed);
  EXPECT_EQ(again.find(p2)->levels, LevelOrder::kAdaptive);

  // A list written before there was a choice, and an order this version does not know.
  write_bytes(list(),
              "{\"players\": [{\"id\": \"p1\", \"name\": \"이순자\", \"code\": \"\", \"created\": \"\"},"
              " {\"id\": \"p2\", \"name\": \"최영수\", \"levels\": \"faster\"}]}\n");
  PlayerRoster old(folder_.path());
  old.load();
  ASSERT_NE(old.find("p1"), nullptr);
  ASSERT_NE(old.find("p2"), nullptr);
  EXPECT_EQ(old.find("p1")->levels, LevelOrder::kFixed);
  EXPECT_EQ(old.find("p2")->levels, LevelOrder::kFixed);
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
  Tmpfs tmpfs(disk, "size=64k");
  if (!tmpfs.ok()) GTEST_SKIP() << "cannot mount a tmpfs here: " << tmpfs.error();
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

// Each call builds its own PlayerRoster and adds without calling load(), so add() has to work from
// the list as it stands on disk at that moment. If it wrote back a list read before the other
// process's change, that player would vanish and the total would fall below 2 * 12 = 24.
TEST_F(RosterTest, TwoCopiesAddingAtOnceLoseNoPlayer) {
  constexpr int kRounds = 12;
  const std::string failed = race_processes(2, kRounds, 300, 7, [&](int round, int process) {
    PlayerRoster roster(folder_.path());
    return roster.add("사람 " + std::to_string(process) + "-" + std::to_string(round), "", "").ok();
  });
  ASSERT_EQ(failed, "");
  PlayerRoster roster(folder_.path());
  EXPECT_EQ(roster.load(), "");
  // The same id given out twice would still leave 24 entries, so ids and names are counted again
  // as sets, where duplicates collapse.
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

// What a player's folder may be called, as the page reads it too
// (tests/fixtures/player_folders.json, shared with the browser tests).
TEST(PlayerRosterTest, PlayersFoldersAreNamedByTheSharedCases) {
  std::ifstream in(fs::path(BORALMI_SOURCE_DIR) / "tests" / "fixtures" / "player_folders.json");
  const auto cases = nlohmann::json::parse(in);
  ASSERT_FALSE(cases["players"].empty());
  ASSERT_FALSE(cases["not_players"].empty());
  for (const auto& id : cases["players"]) EXPECT_TRUE(is_player_id(id.get<std::string>())) << id;
  for (const auto& id : cases["not_players"]) EXPECT_FALSE(is_player_id(id.get<std::string>())) << id;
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

}  // namespace
}  // namespace boralmi
