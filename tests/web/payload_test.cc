/*
 * Pins the JSON text that encode_payload writes for the page, down to its spacing, escapes and
 * member order, and the content blocks that go into it. Most tests fill a Payload by hand, encode
 * it and compare either the whole text or its tail, so a member that is added, moved or renamed
 * shows up as a text difference. member_names reduces a text to its top-level names, which lets
 * one test hold the encoder to the PAYLOAD_MEMBERS table. The last test leaves the encoder aside
 * and checks how colours and empty texts are treated when blocks are built.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shared/json.h"
#include "support/golden_payload.h"
#include "web/web_dom_overlay.h"

namespace boralmi {
namespace {

// Members added since follow the seventeen, which keep their places.
TEST(EncodePayload, StartMenuBeginsByteForByteWithTheSeventeenMembers) {
  Payload menu;
  menu.menuVisible = true;
  menu.blockPointer = true;
  menu.screenWidth = 1440;
  menu.screenHeight = 900;
  menu.restMs = 500;
  menu.texts = {{"title", "보랄미"}, {"page_start", "시작하기"}};
  EXPECT_EQ(
      encode_payload(menu),
      start_menu_golden_head() +
          R"("screenWidth": 1440, "screenHeight": 900, "restMs": 500, "modalKickerText": "", )"
          R"("modalTitleText": "", "modalBodyText": "", "modalKeysText": "", "primaryLabelText": "", "secondaryLabelText": "", )"
          R"("texts": {"title": "\ubcf4\ub784\ubbf8", "page_start": "\uc2dc\uc791\ud558\uae30"}})");
}

// The names of the top-level members of a payload's text, in order.
std::vector<std::string> member_names(const std::string& json) {
  // Scans the text without parsing it, since a parsed object would lose the order and merge
  // duplicates. It expects well-formed JSON in which every string is closed.
  std::vector<std::string> names;
  int depth = 0;
  for (size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    // A string is consumed whole here, so braces and brackets inside it never reach the depth
    // count.
    if (c == '"') {
      const size_t start = i + 1;
      for (++i; json[i] != '"'; ++i) {
        // Steps over the escaped character, so the \" in "say \"hi\"" does not end the string
        // early.
        if (json[i] == '\\') ++i;
      }
      // At depth 1 a string is a name only if a colon follows its closing quote directly; a string
      // value is followed by a comma or a brace. Names in nested objects sit at depth 2 or more
      // and are passed over.
      if (depth == 1 && json.compare(i + 1, 1, ":") == 0) names.push_back(json.substr(start, i - start));
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return names;
}

// The payload's members are those of its table, in its order, each written
// where its payload carries it: the seventeen of the start menu always, and
// first; a member written twice, or out of its place, or under another name,
// fails here.
TEST(EncodePayload, EveryMemberHasItsPlace) {
  std::vector<std::string> names, always;
  for (const PayloadMember& member : PAYLOAD_MEMBERS) {
    names.emplace_back(member.name);
    // A null carried marks a member that is written whatever the payload holds; the others depend
    // on the payload's content.
    if (member.carried == nullptr) always.emplace_back(member.name);
  }
  const std::vector<std::string> first = member_names(start_menu_golden());
  ASSERT_EQ(first.size(), PAYLOAD_FIRST_MEMBERS);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + PAYLOAD_FIRST_MEMBERS), first);
  // Together with the check above, this means none of the leading members may be conditional: a
  // conditional one would be missing from always and shift the rest.
  EXPECT_EQ(std::vector<std::string>(always.begin(), always.begin() + PAYLOAD_FIRST_MEMBERS), first);

  // A default payload meets no condition, so its text must list the unconditional members and
  // nothing else.
  EXPECT_EQ(member_names(encode_payload(Payload{})), always);
  // From here each conditional member gets what it needs to be written, so the names must equal
  // the whole table. A new conditional member needs its own line here.
  Payload p;
  p.contentBlocks = {{1, 2, 3, 4, "q", {{"fontSize", 9}}, "question", -1}};
  p.texts = {{"title", "t"}};
  p.guideLines = {"g"};
  p.guideKeyLines = {0};
  p.progress = ProgressView{};
  p.optionCount = 1;
  // Zero is a real index and must still be written; the value is checked below, as is modalFocus.
  p.focusIndex = 0;
  p.stopButton = ContentBlock{5, 6, 7, 8, "그만", {}, "stop", -1};
  p.readAgain = true;
  p.barHeight = 90;
  p.readingOffered = true;
  p.menuPlayer = "김영희 님";
  p.menuStart = "7단계부터 시작합니다";
  p.menuFromFirst = "1단계부터 하기";
  p.logFolder = "/logs/players/p1";
  p.fileLabel = "P017";
  p.modalChoices = {{"press add_player", "새로 온 분", false}};
  p.modalFocus = 0;
  p.modalForm = PageForm{};
  p.screenKeys = {"Escape"};
  p.questionKeys = {"Enter"};
  p.topBar = Payload::TopBar{20, 16, 1400, 96, 1272};
  const std::string text = encode_payload(p);
  EXPECT_EQ(member_names(text), names);
  // Each member's value is where its name is: the text reads back as these values.
  const std::optional<nlohmann::json> value = read_json(text);
  ASSERT_TRUE(value.has_value()) << text;
  EXPECT_EQ((*value)["focusIndex"], 0);
  EXPECT_EQ((*value)["barHeight"], 90);
  // nlohmann::json turns a list of pairs that each start with a string into an object, and its
  // objects compare without regard to order, so only the names and values of topBar are checked
  // here.
  EXPECT_EQ((*value)["topBar"],
            nlohmann::json({{"x", 20}, {"y", 16}, {"w", 1400}, {"h", 96}, {"linesEnd", 1272}}));
  EXPECT_EQ((*value)["questionKeys"], nlohmann::json({"Enter"}));
  EXPECT_EQ((*value)["stopButton"]["role"], "stop");
  // Not set above, yet it must be written, with its default of false.
  EXPECT_EQ((*value)["readingOn"], false);
  EXPECT_EQ((*value)["logFolder"], "/logs/players/p1");
  EXPECT_EQ((*value)["fileLabel"], "P017");
  EXPECT_EQ((*value)["modalChoices"][0]["action"], "press add_player");
  EXPECT_EQ((*value)["modalFocus"], 0);
  EXPECT_EQ((*value)["guideKeyLines"], nlohmann::json::array({0}));
}

TEST(EncodePayload, EveryMemberInOrderWithBlocksKeepingTheirStyleOrder) {
  Payload p;
  p.hudVisible = true;
  p.modalVisible = true;
  p.leftLines = {"단계 3", "L2"};
  p.rightLines = {"R1"};
  p.centerLine = "say \"hi\"";
  // The first block's option of -1 leaves "option" out of the text, while the second block's 2 is
  // written after its role. Style entries go between text and role in the order given. The bgColor
  // list stays [1, 2, 3], because the encoder does not convert colours.
  p.contentBlocks = {
      {188,
       150,
       1064,
       132,
       "a\nb",
       {{"fontSize", 49}, {"lineHeight", 1.25}, {"color", std::string("#30323e")}},
       "question",
       -1},
      {0,
       -1,
       2,
       3,
       "c",
       {{"paddingY", 8}, {"bgColor", std::vector<int>{1, 2, 3}}, {"fontWeight", 800}},
       "mark",
       2},
  };
  p.toastText = "T";
  p.modalKicker = "K";
  p.modalTitle = "TI";
  p.modalBody = "B";
  p.modalLines = {"M1", "M2"};
  p.primaryAction = "next";
  p.primaryLabel = "PL";
  p.secondaryAction = "menu";
  p.secondaryLabel = "SL";
  p.modalKickerText = "KT";
  p.modalTitleText = "TT";
  p.modalBodyText = "BT";
  p.modalKeysText = "KY";
  p.primaryLabelText = "PT";
  p.secondaryLabelText = "ST";
  EXPECT_EQ(
      encode_payload(p),
      R"({"menuVisible": false, "hudVisible": true, "modalVisible": true, "blockPointer": false, )"
      R"("leftLines": ["\ub2e8\uacc4 3", "L2"], "rightLines": ["R1"], "centerLine": "say \"hi\"", )"
      R"("contentBlocks": [{"x": 188, "y": 150, "w": 1064, "h": 132, "text": "a\nb", "fontSize": 49, )"
      R"("lineHeight": 1.25, "color": "#30323e", "role": "question"}, {"x": 0, "y": -1, "w": 2, "h": 3, )"
      R"("text": "c", "paddingY": 8, "bgColor": [1, 2, 3], "fontWeight": 800, "role": "mark", "option": 2}], )"
      R"("toastText": "T", "modalKicker": "K", )"
      R"("modalTitle": "TI", "modalBody": "B", "modalLines": ["M1", "M2"], "primaryAction": "next", )"
      R"("primaryLabel": "PL", "secondaryAction": "menu", "secondaryLabel": "SL", "screenWidth": 0, )"
      R"("screenHeight": 0, "restMs": 0, "modalKickerText": "KT", "modalTitleText": "TT", )"
      R"("modalBodyText": "BT", "modalKeysText": "KY", "primaryLabelText": "PT", "secondaryLabelText": "ST"})");
}

TEST(EncodePayload, InvalidUtf8InAnyTextStaysAscii) {
  Payload p;
  p.leftLines = {"\xeb\x8b"};
  // 0xff never occurs in UTF-8 and 0x80 is a continuation byte without a lead. One is in the
  // block's text and the other in a style value, as both paths must replace bad bytes.
  p.contentBlocks = {{0, 0, 1, 1, "\xff", {{"color", std::string("\x80")}}}};
  p.modalTitle = "\xc0";
  const std::string text = encode_payload(p);
  // Without the cast, a platform with signed char would see bytes from 0x80 up as negative
  // numbers, and they would pass the comparison.
  for (char c : text) ASSERT_LT(static_cast<unsigned char>(c), 128) << text;
  EXPECT_NE(text.find(R"("leftLines": ["\ufffd\ufffd"])"), std::string::npos);
  EXPECT_NE(text.find(R"("text": "\ufffd", "color": "\ufffd")"), std::string::npos);
  EXPECT_NE(text.find(R"("modalTitle": "\ufffd")"), std::string::npos);
}

// The guide's lines follow the members every payload has, and only in the guide's dialog.
TEST(EncodePayload, GuideLinesComeLastAndOnlyWhenThereAreAny) {
  Payload guide;
  guide.modalVisible = true;
  guide.guideLines = {"보랄미 안내", "", "- a \"b\""};
  guide.guideKeyLines = {2};
  const std::string text = encode_payload(guide);
  // The closing brace in the expected tail proves that nothing follows. The empty guide line keeps
  // its place as "".
  EXPECT_TRUE(text.ends_with(
      R"("secondaryLabelText": "", "guideLines": ["\ubcf4\ub784\ubbf8 \uc548\ub0b4", "", "- a \"b\""], "guideKeyLines": [2]})"))
      << text;
  // guideKeyLines still holds 2 here, but without guide lines neither member may be written.
  guide.guideLines.clear();
  EXPECT_TRUE(encode_payload(guide).ends_with(R"("secondaryLabelText": ""})"));
}

// The progress dialog's figures follow the members every payload has, each as the page reads them.
TEST(EncodePayload, ProgressComesLastWithEveryFigure) {
  Payload dialog;
  dialog.modalVisible = true;
  // Designated initializers must follow the order in which ProgressView declares its fields, so
  // moving a field there means moving it here.
  dialog.progress =
      ProgressView{.title = "T",
                   .empty_note = "E",
                   .scores_heading = "S",
                   .stopped_label = "X",
                   .games = {{"12월 16일", "12월", "16", 87, "87%", "3단계까지", true, "4.2초"}},
                   .kinds_heading = "K",
                   .kind_heading = "KH",
                   .recent_heading = "R",
                   .earlier_heading = "A",
                   .kinds = {{"k", "90%", "없음"}},
                   .answer_time = {"t", "1.0초", "2.0초"},
                   .days_heading = "DH",
                   .today_label = "TL",
                   .games_unit = "G",
                   .days = {{"d", "w", "1", 2, true}},
                   .damaged = "M",
                   .more_hint = "H",
                   .back_hint = "B"};
  // Some of what is filled in above must not appear: title, back_hint, and a game's second and
  // third fields ("12월" and "16"). The empty note is written as "" because there is a game.
  EXPECT_TRUE(encode_payload(dialog).ends_with(
      R"("secondaryLabelText": "", "progress": {"emptyNote": "", "scoresHeading": "S", "stoppedLabel": "X", )"
      R"("games": [{"date": "12\uc6d4 16\uc77c", "percent": 87, "share": "87%", )"
      R"("reached": "3\ub2e8\uacc4\uae4c\uc9c0", "stopped": true, "time": "4.2\ucd08"}], )"
      R"("kindsHeading": "K", "kindHeading": "KH", )"
      R"("recentHeading": "R", "earlierHeading": "A", "kinds": [{"label": "k", "recent": "90%", )"
      R"("earlier": "\uc5c6\uc74c"}], "answerTime": {"label": "t", "recent": "1.0\ucd08", "earlier": )"
      R"("2.0\ucd08"}, "daysHeading": "DH", "todayLabel": "TL", "gamesUnit": "G", "days": [{"date": "d", )"
      R"("weekday": "w", "day": "1", "games": 2, "today": true}], "damaged": "M", "moreHint": "H"}})"))
      << encode_payload(dialog);
  // With no game yet, the note says what will appear.
  dialog.progress->games.clear();
  EXPECT_NE(encode_payload(dialog).find(R"("progress": {"emptyNote": "E", )"), std::string::npos);
  // Without a view the member is left out altogether, not written as null.
  dialog.progress.reset();
  EXPECT_TRUE(encode_payload(dialog).ends_with(R"("secondaryLabelText": ""})"));
}

TEST(ContentBlocks, ColoursInPageFormAndEmptyTextsLeftOut) {
  // Each channel becomes two lowercase hex digits: 250 is fa, 191 is bf, 96 is 60.
  EXPECT_EQ(_css_color(std::vector<int>{250, 191, 96}), StyleValue(std::string("#fabf60")));
  // A fourth channel is accepted but dropped, so 128 leaves no trace in the result.
  EXPECT_EQ(_css_color(std::vector<int>{48, 50, 62, 128}), StyleValue(std::string("#30323e")));
  EXPECT_EQ(_css_color(std::string("red")), StyleValue(std::string("red")));
  // Two numbers make no colour, so the list comes back unchanged, as do strings and plain numbers.
  EXPECT_EQ(_css_color(std::vector<int>{1, 2}), StyleValue(std::vector<int>{1, 2}));
  EXPECT_EQ(_css_color(7), StyleValue(7));

  std::vector<ContentBlock> blocks;
  // An empty text adds no block, even with a style given; the single expected block below proves
  // it.
  _add_web_content_block(blocks, {1, 2, 3, 4}, "", {{"fontSize", 9}});
  _add_web_content_block(
      blocks, {1, 2, 3, 4}, "a",
      {{"bgColor", std::vector<int>{0, 0, 255}}, {"fontSize", 9}, {"color", std::vector<int>{1, 2, 3}}});
  // Both colour entries are converted in place, while fontSize and the order of the entries stay
  // as they were. Role and option are not passed, so they must equal ContentBlock's defaults.
  const std::vector<ContentBlock> expected{
      {1,
       2,
       3,
       4,
       "a",
       {{"bgColor", std::string("#0000ff")}, {"fontSize", 9}, {"color", std::string("#010203")}}}};
  EXPECT_EQ(blocks, expected);
}

}  // namespace
}  // namespace boralmi
