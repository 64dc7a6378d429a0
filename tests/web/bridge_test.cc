#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/fake_page.h"
#include "web/web_dom_overlay.h"

namespace boralmi {
namespace {

Payload payload_with_toast(std::string toast) {
  Payload p;
  p.hudVisible = true;
  p.toastText = std::move(toast);
  return p;
}

TEST(BridgeConsumeAction, FalsyValuesGiveNothingOthersTheirText) {
  struct Case {
    const char* name;
    PageValue value;
    std::optional<std::string> action;
  } cases[] = {
      {"null or undefined", std::monostate{}, std::nullopt},
      {"false", false, std::nullopt},
      {"empty text", std::string(), std::nullopt},
      {"0", 0.0, std::nullopt},
      {"-0", -0.0, std::nullopt},
      {"true", true, "true"},
      {"1", 1.0, "1"},
      {"1.5", 1.5, "1.5"},
      {"-3", -3.0, "-3"},
      {"NaN", std::nan(""), "NaN"},
      {"1e21", 1e21, "1e+21"},
      {"start", std::string("start"), "start"},
      {"leading space kept", std::string(" start"), " start"},
      {"case kept", std::string("Start"), "Start"},
      {"String() of an object", std::string("[object Object]"), "[object Object]"},
  };
  for (const Case& c : cases) {
    FakePage page;
    page.actions.push_back(c.value);
    BrowserOverlayBridge bridge(page);
    EXPECT_EQ(bridge.consume_action(), c.action) << c.name;
    EXPECT_TRUE(page.actions.empty()) << c.name;
  }
}

TEST(BridgeConsumeAction, FailingOrMissingObjectGivesNothingAndTheNextCallAsksAgain) {
  FakePage page;
  page.actions = {std::string("start")};
  BrowserOverlayBridge bridge(page);

  page.present = false;
  EXPECT_EQ(bridge.consume_action(), std::nullopt);
  page.present = true;
  page.consume_failures = 1;
  EXPECT_EQ(bridge.consume_action(), std::nullopt);
  EXPECT_EQ(bridge.consume_action(), "start");
  EXPECT_EQ(page.consume_calls, 2);
  EXPECT_EQ(page.lookups, 3);  // looked up anew every call
}

TEST(BridgeFocus, CallsFocusCanvasOnlyWhenThePageHasTheObjectAndIgnoresFailures) {
  FakePage page;
  BrowserOverlayBridge bridge(page);
  page.present = false;
  bridge.focus();
  EXPECT_EQ(page.focus_calls, 0);
  page.present = true;
  page.focus_failures = 1;
  bridge.focus();
  bridge.focus();
  EXPECT_EQ(page.focus_calls, 2);
}

TEST(BridgeSync, HandsOverOnlyChangedTexts) {
  FakePage page;
  BrowserOverlayBridge bridge(page);
  const Payload a = payload_with_toast("맞았습니다.");
  const Payload b = payload_with_toast("");
  bridge.sync(a);
  bridge.sync(a);
  bridge.sync(b);
  bridge.sync(b);
  bridge.sync(a);
  EXPECT_EQ(page.states, (std::vector<std::string>{encode_payload(a), encode_payload(b), encode_payload(a)}));
  EXPECT_EQ(bridge.cached_text(), encode_payload(a));
}

// A failed setState leaves the page behind the game: the same text is offered
// again at the next sync (one a frame) until it is handed over.
TEST(BridgeSync, FailedSetStateIsOfferedAgainAtTheNextSync) {
  FakePage page;
  BrowserOverlayBridge bridge(page);
  const Payload a = payload_with_toast("a");
  const Payload b = payload_with_toast("b");
  page.set_state_failures = 2;
  bridge.sync(a);  // throws in the page
  EXPECT_EQ(bridge.cached_text(), std::nullopt);
  bridge.sync(a);  // throws again
  bridge.sync(a);  // handed over
  bridge.sync(a);
  EXPECT_EQ(page.states, std::vector<std::string>(3, encode_payload(a)));
  EXPECT_EQ(bridge.cached_text(), encode_payload(a));
  bridge.sync(b);
  EXPECT_EQ(page.states.back(), encode_payload(b));
  EXPECT_EQ(page.states.size(), 4u);
}

// The page's own texts go with the first payload handed over, and again only
// when they change or when the page may not hold them (a failed hand-over).
TEST(BridgeSync, PageTextsGoWithTheFirstHandOverAndWhenTheyChange) {
  FakePage page;
  BrowserOverlayBridge bridge(page);
  const PageTexts texts = {{"title", "보랄미"}, {"page_start", "시작하기"}};
  const PageTexts changed = {{"title", "보랄미"}, {"page_start", "시작"}};
  const Payload a = payload_with_toast("a");
  const Payload b = payload_with_toast("b");
  const auto with = [](Payload p, const PageTexts& t) {
    p.texts = t;
    return encode_payload(p);
  };
  bridge.sync(a, texts);
  bridge.sync(a, texts);
  bridge.sync(b, texts);
  bridge.sync(b, changed);  // the same state, new texts
  page.set_state_failures = 1;
  bridge.sync(a, changed);  // throws in the page: it may hold any texts now
  bridge.sync(a, changed);
  bridge.sync(a, changed);
  EXPECT_EQ(page.states, (std::vector<std::string>{with(a, texts), encode_payload(b), with(b, changed),
                                                   encode_payload(a), with(a, changed)}));
  EXPECT_NE(page.states[0].find(R"("texts": {"title": "\ubcf4\ub784\ubbf8", )"), std::string::npos);
  EXPECT_EQ(page.states[1].find(R"("texts")"), std::string::npos);
}

TEST(BridgeSync, MissingObjectCachesNothingSoItsFirstAppearanceGetsTheCurrentPayload) {
  FakePage page;
  page.present = false;
  BrowserOverlayBridge bridge(page);
  const Payload a = payload_with_toast("a");
  bridge.sync(a);
  EXPECT_EQ(bridge.cached_text(), std::nullopt);
  page.present = true;
  bridge.sync(a);
  EXPECT_EQ(page.states, std::vector<std::string>{encode_payload(a)});
}

TEST(BridgeSync, ReplacedObjectGetsOnlyTheNextChangedPayload) {
  FakePage page;
  BrowserOverlayBridge bridge(page);
  const Payload a = payload_with_toast("a");
  bridge.sync(a);
  page.states.clear();  // the page puts a new game-UI object in place
  bridge.sync(a);
  EXPECT_TRUE(page.states.empty());
  const Payload b = payload_with_toast("b");
  bridge.sync(b);
  EXPECT_EQ(page.states, std::vector<std::string>{encode_payload(b)});
}

}  // namespace
}  // namespace boralmi
