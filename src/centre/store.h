// What the centre keeps, in domain terms, on either database: the worker's
// password and programme, the worker's sessions, failed attempts per address,
// join codes, devices, participants, and the rows of every device's logs.
//
// Rows: the record id is unique in the centre per log (the device's id of the
// row, made from a random prefix per copy of the page and a counter). A row
// sent again under its id changes nothing, whichever device sends it (a device
// that joins again is a new device and resends everything); one sent with
// another participant moves there (the device gave the game to another
// player); one whose text differs is refused, never replaces the kept one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "centre/database.h"
#include "centre/rows.h"

namespace boralmi::centre {

using Clock = std::function<int64_t()>;  // milliseconds since the epoch
int64_t system_now_ms();

struct Programme {
  std::string start;      // YYYY-MM-DD; empty: not set (the weeks count from the first game)
  int weekly_target = 2;  // days a week, 1 to 7
  bool operator==(const Programme&) const = default;
};

struct Device {
  int64_t id = 0;
  std::string name;
  int64_t joined_at = 0;
  int64_t last_seen = 0;
  int64_t waiting = 0;   // rows the device last said it holds unconfirmed
  int64_t received = 0;  // rows the centre took from it
  bool connected = true;
};

struct Participant {
  int64_t id = 0;
  std::string name;
  std::string code;  // empty: none
  int64_t created_at = 0;
  bool operator==(const Participant&) const = default;
};

enum class ParticipantProblem {
  kNone,
  kNameEmpty,
  kNameTooLong,
  kNameForm,
  kCodeForm,
  kNameTaken,
  kCodeTaken
};
std::string_view participant_problem_code(ParticipantProblem problem);

struct IncomingRow {
  std::string record_id;
  std::string log;  // "sessions" or "answers"
  int64_t participant = 0;
  std::string row;
};

struct RefusedRow {
  std::string record_id;
  std::string log;
  Refusal refusal;
  std::string detail;
};

struct BatchOutcome {
  std::vector<std::string> held;  // the batch's record ids the centre now holds (new or from before)
  std::vector<RefusedRow> refused;
  int64_t added = 0;  // rows new to the centre
};

struct StoredRow {
  std::string record_id;
  int64_t device = 0;
  std::string row;
};

struct ParticipantRows {
  std::vector<StoredRow> sessions;  // oldest first
  std::vector<StoredRow> answers;   // in their games' order
};

// A refused row as the worker's page lists it.
struct RefusalEntry {
  int64_t device = 0;
  std::string device_name;
  std::string record_id;
  std::string log;
  std::string participant;  // the id the device sent
  Refusal refusal;
  std::string detail;
  int64_t at = 0;
};

// Session rows and answer rows as the figures read them.
struct SessionSummary {
  int64_t participant = 0;
  std::string started_at;
  bool completed = false;
  int score = 0;
  int answered = 0;
};
struct AnswerSummary {
  std::string session_started_at;
  std::string kind;
  bool correct = false;
  long long response_ms = 0;
};

// One row of an export: the log's row and whose it is.
struct ExportRow {
  std::string row;
  std::string participant_code;
  std::string participant_name;
  std::string device;
  std::string record_id;
};

struct Joined {
  std::string token;  // given to the device once; the centre keeps its hash
  Device device;
};

class CentreStore {
 public:
  CentreStore(Database& db, LogRules rules, Clock now_ms = system_now_ms);

  // Makes the tables that are missing; safe with several processes starting at once.
  void create_schema();
  Database& database() { return db_; }
  const LogRules& rules() const { return rules_; }
  int64_t now() const { return now_ms_(); }

  std::optional<std::string> password_hash();
  void set_password_hash(std::string_view hash);  // ends every worker's session
  Programme programme();
  void set_programme(const Programme& programme);

  // A worker's session: its token (the cookie) and its guard against other sites' requests.
  struct WorkerSession {
    std::string token;
    std::string csrf;
  };
  WorkerSession open_session(int64_t lifetime_ms);
  // The guard of a session that is open; nothing for an unknown or ended one.
  std::optional<std::string> session_guard(std::string_view token);
  void close_session(std::string_view token);

  // Failed attempts of one kind ("login", "join") from one address.
  int failures(std::string_view kind, std::string_view address, int64_t window_ms);
  void note_failure(std::string_view kind, std::string_view address);

  // A new join code valid for `valid_ms`; the codes of the past that ran out go.
  std::string new_join_code(int64_t valid_ms);
  // Takes a live code once: a new device with `name` (empty: "태블릿 <its number>").
  std::optional<Joined> join(std::string_view code, std::string_view name);

  // The device a token belongs to (connected or not); nothing for a token the centre never gave.
  std::optional<Device> device_of_token(std::string_view token);
  // The device was heard from; `waiting` when it said how many rows it holds unconfirmed.
  void touch_device(int64_t id, std::optional<int64_t> waiting);
  std::vector<Device> devices();
  // Whether there was such a device (it may have been disconnected already).
  bool disconnect(int64_t id);

  std::vector<Participant> participants();
  std::optional<Participant> participant(int64_t id);
  // A new participant: the name trimmed and checked as the device checks it,
  // unique in the centre; the study code optional, unique where given (its
  // letters in either case alike, as on the device).
  std::variant<Participant, ParticipantProblem> add_participant(std::string_view name, std::string_view code,
                                                                std::optional<int64_t> device);

  // Checks and keeps a batch in one transaction; `waiting` as for touch_device.
  BatchOutcome store_rows(int64_t device, std::span<const IncomingRow> rows, std::optional<int64_t> waiting);
  // The participant's newest `games` session rows and the answer rows from the
  // oldest of them on, from every device.
  ParticipantRows participant_rows(int64_t participant, int games);
  std::vector<RefusalEntry> refused_rows(int limit);

  std::vector<SessionSummary> session_summaries(std::optional<int64_t> participant);
  std::vector<AnswerSummary> answer_summaries(int64_t participant);

  // Every row of one log, oldest first, read in pages so that no transaction lasts long.
  void each_export_row(LogKind log, const std::function<void(const ExportRow&)>& take);

 private:
  Database& db_;
  LogRules rules_;
  Clock now_ms_;
};

}  // namespace boralmi::centre
