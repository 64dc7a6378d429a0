#include <gtest/gtest.h>

#include "web/web_dom_overlay.h"

namespace boralmi {
namespace {

TEST(EncodePayload, StartMenuByteForByte) {
  Payload menu;
  menu.menuVisible = true;
  menu.blockPointer = true;
  EXPECT_EQ(
      encode_payload(menu),
      R"({"menuVisible": true, "hudVisible": false, "modalVisible": false, "blockPointer": true, "screenWidth": 0, "screenHeight": 0, )"
      R"("leftLines": [], "rightLines": [], "centerLine": "", "contentBlocks": [], "toastText": "", )"
      R"("modalKicker": "", "modalTitle": "", "modalBody": "", "modalLines": [], "primaryAction": "", )"
      R"("primaryLabel": "", "secondaryAction": "", "secondaryLabel": ""})");
}

TEST(EncodePayload, EveryMemberInOrderWithBlocksKeepingTheirStyleOrder) {
  Payload p;
  p.hudVisible = true;
  p.modalVisible = true;
  p.leftLines = {"단계 3", "L2"};
  p.rightLines = {"R1"};
  p.centerLine = "say \"hi\"";
  p.contentBlocks = {
      {188,
       150,
       1064,
       132,
       "a\nb",
       {{"fontSize", 49}, {"lineHeight", 1.25}, {"color", std::string("#30323e")}}},
      {0, -1, 2, 3, "c", {{"paddingY", 8}, {"bgColor", std::vector<int>{1, 2, 3}}, {"fontWeight", 800}}},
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
  EXPECT_EQ(
      encode_payload(p),
      R"({"menuVisible": false, "hudVisible": true, "modalVisible": true, "blockPointer": false, "screenWidth": 0, "screenHeight": 0, )"
      R"("leftLines": ["\ub2e8\uacc4 3", "L2"], "rightLines": ["R1"], "centerLine": "say \"hi\"", )"
      R"("contentBlocks": [{"x": 188, "y": 150, "w": 1064, "h": 132, "text": "a\nb", "fontSize": 49, )"
      R"("lineHeight": 1.25, "color": "#30323e"}, {"x": 0, "y": -1, "w": 2, "h": 3, "text": "c", )"
      R"("paddingY": 8, "bgColor": [1, 2, 3], "fontWeight": 800}], "toastText": "T", "modalKicker": "K", )"
      R"("modalTitle": "TI", "modalBody": "B", "modalLines": ["M1", "M2"], "primaryAction": "next", )"
      R"("primaryLabel": "PL", "secondaryAction": "menu", "secondaryLabel": "SL"})");
}

TEST(EncodePayload, InvalidUtf8InAnyTextStaysAscii) {
  Payload p;
  p.leftLines = {"\xeb\x8b"};
  p.contentBlocks = {{0, 0, 1, 1, "\xff", {{"color", std::string("\x80")}}}};
  p.modalTitle = "\xc0";
  const std::string text = encode_payload(p);
  for (char c : text) ASSERT_LT(static_cast<unsigned char>(c), 128) << text;
  EXPECT_NE(text.find(R"("leftLines": ["\ufffd\ufffd"])"), std::string::npos);
  EXPECT_NE(text.find(R"("text": "\ufffd", "color": "\ufffd")"), std::string::npos);
  EXPECT_NE(text.find(R"("modalTitle": "\ufffd")"), std::string::npos);
}

// The guide's lines follow the nineteen members, and only in the guide's dialog.
TEST(EncodePayload, GuideLinesComeLastAndOnlyWhenThereAreAny) {
  Payload guide;
  guide.modalVisible = true;
  guide.guideLines = {"보랄미 안내", "", "- a \"b\""};
  const std::string text = encode_payload(guide);
  EXPECT_TRUE(text.ends_with(
      R"("secondaryLabel": "", "guideLines": ["\ubcf4\ub784\ubbf8 \uc548\ub0b4", "", "- a \"b\""]})"))
      << text;
  guide.guideLines.clear();
  EXPECT_TRUE(encode_payload(guide).ends_with(R"("secondaryLabel": ""})"));
}

// The progress dialog's figures follow the nineteen members, each as the page reads them.
TEST(EncodePayload, ProgressComesLastWithEveryFigure) {
  Payload dialog;
  dialog.modalVisible = true;
  dialog.progress = ProgressView{.title = "T",
                                 .empty_note = "E",
                                 .scores_heading = "S",
                                 .date_heading = "D",
                                 .score_heading = "P",
                                 .stopped_label = "X",
                                 .max_score = 100,
                                 .games = {{"12월 16일", "12월", "16", 87, true, "4.2초"}},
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
                                 .back_hint = "B"};
  EXPECT_TRUE(encode_payload(dialog).ends_with(
      R"("secondaryLabel": "", "progress": {"emptyNote": "", "scoresHeading": "S", "dateHeading": "D", )"
      R"("scoreHeading": "P", "stoppedLabel": "X", "maxScore": 100, "games": [{"date": "12\uc6d4 16\uc77c", )"
      R"("score": 87, "stopped": true, "time": "4.2\ucd08"}], "kindsHeading": "K", "kindHeading": "KH", )"
      R"("recentHeading": "R", "earlierHeading": "A", "kinds": [{"label": "k", "recent": "90%", )"
      R"("earlier": "\uc5c6\uc74c"}], "answerTime": {"label": "t", "recent": "1.0\ucd08", "earlier": )"
      R"("2.0\ucd08"}, "daysHeading": "DH", "todayLabel": "TL", "gamesUnit": "G", "days": [{"date": "d", )"
      R"("weekday": "w", "day": "1", "games": 2, "today": true}], "damaged": "M"}})"))
      << encode_payload(dialog);
  // With no game yet, the note says what will appear.
  dialog.progress->games.clear();
  EXPECT_NE(encode_payload(dialog).find(R"("progress": {"emptyNote": "E", )"), std::string::npos);
  dialog.progress.reset();
  EXPECT_TRUE(encode_payload(dialog).ends_with(R"("secondaryLabel": ""})"));
}

TEST(ContentBlocks, ColoursInPageFormAndEmptyTextsLeftOut) {
  EXPECT_EQ(_css_color(std::vector<int>{250, 191, 96}), StyleValue(std::string("#fabf60")));
  EXPECT_EQ(_css_color(std::vector<int>{48, 50, 62, 128}), StyleValue(std::string("#30323e")));
  EXPECT_EQ(_css_color(std::string("red")), StyleValue(std::string("red")));
  EXPECT_EQ(_css_color(std::vector<int>{1, 2}), StyleValue(std::vector<int>{1, 2}));
  EXPECT_EQ(_css_color(7), StyleValue(7));

  std::vector<ContentBlock> blocks;
  _add_web_content_block(blocks, {1, 2, 3, 4}, "", {{"fontSize", 9}});
  _add_web_content_block(
      blocks, {1, 2, 3, 4}, "a",
      {{"bgColor", std::vector<int>{0, 0, 255}}, {"fontSize", 9}, {"color", std::vector<int>{1, 2, 3}}});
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
