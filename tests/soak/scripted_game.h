// Games of the real controller on FakeMedia, driven event by event by a
// scripted player, with the session log in a real folder. Shared by the soak
// test and the fuzz targets; checks report the first broken rule as text.
//
// A quit ends the game object as the desktop program does (the session is
// finished, the log flushed, the object destroyed) and a new game takes its place.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/game.h"
#include "shared/answer_logger.h"
#include "shared/csv.h"
#include "support/choice_game_peer.h"
#include "support/fake_media.h"
#include "support/fake_page.h"
#include "support/read_file.h"
#include "web/web_dom_overlay.h"

namespace boralmi {

// Where the player's choices come from: a seeded generator or fuzz input.
class Choices {
 public:
  virtual ~Choices() = default;
  // A whole number in [low, high].
  virtual int between(int low, int high) = 0;
  // Any double, NaN and infinities included.
  virtual double any_double() = 0;
  bool chance(int percent) { return between(0, 99) < percent; }
};

class ScriptedGames {
 public:
  // The answers of one finished session as the controller counted them.
  struct Session {
    int correct = 0;
    int answers = 0;
  };

  ScriptedGames(std::filesystem::path dir, uint32_t seed, bool browser = false)
      : dir_(std::move(dir)), seed_(seed), media_(browser, browser ? "emscripten" : "linux") {
    std::filesystem::remove_all(dir_);
    open();
  }
  ~ScriptedGames() { end(); }
  ScriptedGames(const ScriptedGames&) = delete;
  ScriptedGames& operator=(const ScriptedGames&) = delete;

  Game& game() { return *game_; }
  bool browser() const { return media_.is_browser(); }
  int games_opened() const { return games_opened_; }
  const std::vector<Session>& sessions() const { return sessions_; }
  const std::vector<std::string>& log_errors() const { return errors_; }
  std::filesystem::path log_path() const {
    return dir_ / "session_logs" / "halvek_66_price_compare_sessions.csv";
  }
  std::filesystem::path answers_path() const {
    return dir_ / "session_logs" / "halvek_66_price_compare_answers.csv";
  }

  // One event as the frame loop handles it.
  void event(const InputEvent& e) {
    const bool running = game_->handle_event(e);
    observe();
    if (!running) {
      end();
      open();
    }
  }
  // A page action, taken by the next frame's update (browser build only).
  void page_action(PageValue action) { page_.actions.push_back(std::move(action)); }
  // `n` frames: update each; draw the last when the state changed since the
  // last drawing, and every eighth time regardless (drawing dominates the cost).
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      if (overlay_) {
        overlay_->wrapped_update();
      } else {
        game_->update();
      }
      observe();
    }
    if (game_->current_state() != drawn_state_ || ++undrawn_ >= 8) draw();
  }
  void draw() {
    drawn_state_ = game_->current_state();
    undrawn_ = 0;
    if (overlay_) {
      overlay_->wrapped_draw();
    } else {
      game_->draw();
    }
    media_.screen->clear();
  }
  const std::vector<std::string>& page_states() const { return page_.states; }

  // Ends the current game object as the program's end does.
  void end() {
    if (!game_) return;
    game_->shut_down_session();
    observe();
    overlay_.reset();
    game_.reset();
  }

  // The controller's rules that hold between any two events; "" when all hold.
  std::string violation() const {
    ChoiceGamePeer g(*game_);
    const bool in_game = g.state() == GameState::kPlaying || g.state() == GameState::kFeedback ||
                         g.state() == GameState::kLevelComplete;
    std::ostringstream why;
    if (g.session_active() != g.session_logger().active())
      why << "controller and logger disagree on the session; ";
    if (g.session_active() != in_game) why << "a session runs outside play, or play runs without one; ";
    if (game_->stop_question_shown() && !in_game) why << "the stop question shows outside a game; ";
    if (g.total_score() < 0 || g.total_score() > g.total_trials())
      why << "total_score outside [0, total_trials]; ";
    if (g.total_trials() > TOTAL_LEVELS * TRIALS_PER_LEVEL) why << "more answers than the game has trials; ";
    if (g.license_scroll_offset() < 0) why << "license_scroll_offset < 0; ";
    if (g.state() == GameState::kLicense && g.license_scroll_offset() > g.max_license_scroll())
      why << "the guide scrolled past its last line; ";
    if (g.feedback_timer() < 0 || g.feedback_timer() > g.feedback_frames())
      why << "feedback_timer out of range; ";
    if (!g.option_rects().empty() &&
        (g.keyboard_focus_index() < 0 ||
         g.keyboard_focus_index() >= static_cast<int>(g.option_rects().size()))) {
      why << "keyboard_focus_index " << g.keyboard_focus_index() << " outside " << g.option_rects().size()
          << " options; ";
    }
    if ((g.state() == GameState::kPlaying || g.state() == GameState::kFeedback) &&
        g.option_rects().size() != 4) {
      why << "a question without four options; ";
    }
    if (g.session_active()) {
      const SessionLogger& log = g.session_logger();
      if (log.counter(SessionCounter::kCorrectActions) != g.total_score())
        why << "correct_actions differs from total_score; ";
      if (log.counter(SessionCounter::kCorrectActions) + log.counter(SessionCounter::kWrongActions) !=
          g.total_trials()) {
        why << "correct + wrong differs from total_trials; ";
      }
    }
    return why.str();
  }

  // The log after end(): every row parses, one per started session, in order,
  // with the counters the controller had; "" when all hold.
  std::string log_violation() const {
    std::ostringstream why;
    for (const std::string& e : errors_) why << "log error: " << e << "; ";
    std::vector<CsvRecord> rows;
    if (std::filesystem::exists(log_path())) {
      const auto records = parse_csv(read_file(log_path()));
      if (!records) return why.str() + "the log is not valid CSV";
      if (records->empty() || (*records)[0] != header())
        return why.str() + "the log does not start with the header";
      rows.assign(records->begin() + 1, records->end());
    }
    if (rows.size() != starts_) why << rows.size() << " rows for " << starts_ << " started sessions; ";
    if (rows.size() != sessions_.size())
      why << rows.size() << " rows for " << sessions_.size() << " ended sessions; ";
    for (size_t i = 0; i < rows.size() && i < sessions_.size(); ++i) {
      const CsvRecord& r = rows[i];
      if (r.size() != 12)
        return why.str() + "row " + std::to_string(i) + " has " + std::to_string(r.size()) + " fields";
      const int correct = std::stoi(r[7]), wrong = std::stoi(r[8]);
      const bool completed = r[1] == "completed";
      if (r[0] != "halvek_66_price_compare" || (!completed && r[1] != "stopped") || r[5] != "ko") {
        why << "row " << i << " names another game, status or language; ";
      }
      if (r[6] != "0" || r[9] != "0" || r[10] != "0") why << "row " << i << " has a nonzero unused counter; ";
      if (correct != sessions_[i].correct || correct + wrong != sessions_[i].answers || r[11] != r[7]) {
        why << "row " << i << " counters " << r[7] << "/" << r[8] << "/" << r[11]
            << " but the controller counted " << sessions_[i].correct << " of " << sessions_[i].answers
            << "; ";
      }
      if (completed && correct + wrong != TOTAL_LEVELS * TRIALS_PER_LEVEL)
        why << "row " << i << " completed early; ";
      if (r[2] >= r[3]) why << "row " << i << " does not end after it starts; ";
    }
    why << answers_violation(rows);
    return why.str();
  }

  // The answers log after end(): one row per answer of each session, numbered
  // from 1 in order, joined to its session row; "" when all hold.
  std::string answers_violation(const std::vector<CsvRecord>& session_rows) const {
    std::map<std::string, std::vector<CsvRecord>> by_session;
    if (std::filesystem::exists(answers_path())) {
      std::ifstream in(answers_path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      const auto records = parse_csv(text.str());
      if (!records || records->empty()) return "the answers log is not valid CSV with a header; ";
      for (size_t i = 1; i < records->size(); ++i) by_session[(*records)[i].at(0)].push_back((*records)[i]);
    }
    std::ostringstream why;
    size_t joined = 0;
    for (size_t i = 0; i < session_rows.size() && i < sessions_.size(); ++i) {
      const auto found = by_session.find(session_rows[i][2]);
      const std::vector<CsvRecord> none;
      const std::vector<CsvRecord>& answers = found == by_session.end() ? none : found->second;
      joined += answers.size();
      if (static_cast<int>(answers.size()) != sessions_[i].answers) {
        why << "session " << i << " answered " << sessions_[i].answers << " times but has " << answers.size()
            << " answer rows; ";
        continue;
      }
      int right = 0;
      for (size_t n = 0; n < answers.size(); ++n) {
        if (answers[n].size() != ANSWER_LOG_COLUMNS.size() || answers[n][1] != std::to_string(n + 1)) {
          why << "session " << i << " answer row " << n << " is out of form or order; ";
          break;
        }
        right += answers[n][9] == "1" ? 1 : 0;
      }
      if (right != sessions_[i].correct) why << "session " << i << " right answers differ from its row; ";
    }
    size_t all = 0;
    for (const auto& [key, answers] : by_session) all += answers.size();
    if (all != joined) why << all - joined << " answer rows of no session; ";
    return why.str();
  }

  // The option the current question accepts, or -1 outside a question.
  int correct_option() const {
    const Trial* trial = ChoiceGamePeer(*game_).level_manager().get_current_trial();
    return trial != nullptr && game_->current_state() == GameState::kPlaying ? trial->correct_index : -1;
  }

  // One random event or action of the scripted player: mostly sensible moves
  // (answers, clicks on options, continuing), mixed with any key, any press,
  // touches of any numbers, wheel turns and, rarely, Escape (whose question
  // the arrows and the sensible keys then answer) and quits.
  void random_step(Choices& c, int quit_percent_x10 = 2) {
    ChoiceGamePeer g(*game_);
    const int roll = c.between(0, 999);
    if (roll < quit_percent_x10) return event(InputEvent::quit());
    // A player mostly waits for the feedback to end.
    if (g.state() == GameState::kFeedback && c.chance(60))
      return frames(c.chance(50) ? g.feedback_timer() : c.between(1, 80));
    switch (c.between(0, 11)) {
      case 0:
      case 1:
      case 2: {  // the sensible key of the state
        const bool screen_of_texts = g.state() == GameState::kLicense || g.state() == GameState::kProgress;
        const Key k = screen_of_texts ? Key::kEscape : (c.chance(50) ? Key::kReturn : Key::kSpace);
        return event(InputEvent::key_down(k));
      }
      case 3: {  // a focus key
        static constexpr Key kArrows[] = {Key::kUp, Key::kDown, Key::kLeft, Key::kRight};
        return event(InputEvent::key_down(kArrows[c.between(0, 3)], c.chance(5)));
      }
      case 4: {  // any key but Escape, sometimes held; Escape rarely
        Key k = static_cast<Key>(c.between(0, static_cast<int>(Key::kKeypadEnter)));
        if (k == Key::kEscape && !c.chance(3)) k = Key::kOther;
        return event(InputEvent::key_down(k, c.chance(10)));
      }
      case 5:
      case 6: {  // a click on an option, or anywhere
        Point p{c.between(-20, g.config().width + 20), c.between(-20, g.config().height + 20)};
        if (!g.option_rects().empty() && c.chance(80)) {
          const Rect& r = g.option_rects()[static_cast<size_t>(
              c.between(0, static_cast<int>(g.option_rects().size()) - 1))];
          p = {r.x + c.between(0, r.width - 1), r.y + c.between(0, r.height - 1)};
        }
        return event(InputEvent::mouse_down(p, c.chance(90) ? 1 : c.between(2, 3)));
      }
      case 7: {  // a touch: in the window, or of any numbers
        double x = c.between(0, 1000) / 1000.0, y = c.between(0, 1000) / 1000.0;
        if (c.chance(10)) {
          x = c.any_double();
          y = c.any_double();
        }
        return event(InputEvent::finger_down(x, y));
      }
      case 8:
        return event(InputEvent::wheel(c.between(-120, 120)));
      case 9:
        if (browser()) {
          static const PageValue kActions[] = {std::string("start"),
                                               std::string("next"),
                                               std::string("menu"),
                                               std::string("progress"),
                                               std::string("guide"),
                                               std::string("key Escape"),
                                               std::string("stop"),
                                               std::string("resume"),
                                               std::string("end"),
                                               std::string("Start"),
                                               std::monostate{},
                                               true,
                                               1.0,
                                               std::string("")};
          page_action(kActions[c.between(0, static_cast<int>(std::size(kActions)) - 1)]);
        }
        return frames(1);
      default:  // time passes: often enough for the feedback to end
        return frames(c.chance(50) ? g.feedback_frames() : c.between(1, 30));
    }
  }

  static CsvRecord header() { return CsvRecord(SESSION_LOG_COLUMNS.begin(), SESSION_LOG_COLUMNS.end()); }

 private:
  void open() {
    GameServices services;
    services.random = std::make_unique<Mt19937Random>(seed_ + static_cast<uint32_t>(games_opened_));
    SessionLogger::Options log;
    log.log_dir = dir_ / "session_logs";
    log.fallback_dir = [] { return std::nullopt; };
    // Every start, answer and finish reads the wall clock once: a fresh second each time.
    log.wall = [this] {
      ++wall_reads_;
      return std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000 + wall_reads_));
    };
    log.on_error = [this](const std::string& line) { errors_.push_back(line); };
    services.log = std::move(log);
    game_ = std::make_unique<Game>(media_, make_screen_config(1440, 900),
                                   browser() ? kBrowserHost : kDesktopHost, std::move(services));
    if (browser()) overlay_ = apply_web_dom_overlay(*game_, page_);
    was_active_ = false;
    ++games_opened_;
  }

  // Notes sessions that started or ended since the last look.
  void observe() {
    ChoiceGamePeer g(*game_);
    const auto started_at = g.session_logger().started_at();
    if (started_at != last_started_ && started_at) ++starts_;
    last_started_ = started_at;
    if (was_active_ && !g.session_active()) sessions_.push_back({g.total_score(), g.total_trials()});
    was_active_ = g.session_active();
  }

  std::filesystem::path dir_;
  uint32_t seed_;
  FakeMedia media_;
  FakePage page_;
  std::unique_ptr<Game> game_;
  std::unique_ptr<WebDomOverlay> overlay_;
  std::vector<std::string> errors_;
  std::vector<Session> sessions_;
  std::optional<std::chrono::system_clock::time_point> last_started_;
  size_t starts_ = 0;
  long long wall_reads_ = 0;
  int games_opened_ = 0;
  bool was_active_ = false;
  std::optional<GameState> drawn_state_;
  int undrawn_ = 0;
};

}  // namespace boralmi
