// The centre's storage on SQLite and on a real PostgreSQL: rows kept exactly
// once, refused rows kept aside with their reason, join codes, tokens,
// participants, the worker's sessions and the limits on failed attempts.
#include "centre/store.h"

#include <gtest/gtest.h>

#include <thread>

#include "centre/secrets.h"
#include "centre_fixture.h"

namespace boralmi::centre {
namespace {

using testing::Backend;

// Each test runs once per backend with a new database and a clock that moves only when the test
// adds to now_. Expiry and time windows are therefore exact, without sleeping.
class StoreTest : public ::testing::TestWithParam<Backend> {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests can use db_ and store_
  // without checking them. The schema comes last because it needs the open database and the store.
  void SetUp() override {
    SKIP_WITHOUT_POSTGRES(GetParam());
    ASSERT_TRUE(init_secrets());
    db_ = open_database(testing::database_for(GetParam(), dir_));
    // The lambda reads now_ at each call, so a later change to now_ reaches the store at once. The
    // store works on *db_ and does not own it.
    store_ = std::make_unique<CentreStore>(*db_, testing::test_rules(), [this] { return now_; });
    store_->create_schema();
  }

  Joined join_device() {
    const auto joined = store_->join(store_->new_join_code(60000), "");
    EXPECT_TRUE(joined);
    return *joined;
  }
  // If the store answers with a problem instead of a participant, std::get throws and ends the
  // test, so no caller goes on with a made-up id.
  Participant add(std::string_view name, std::string_view code = "") {
    auto added = store_->add_participant(name, code, std::nullopt);
    EXPECT_TRUE(std::holds_alternative<Participant>(added)) << name;
    return std::get<Participant>(added);
  }
  // A table name cannot be bound as a query parameter, so it is joined into the SQL text. Pass
  // fixed names only.
  int64_t count(std::string_view table) {
    int64_t n = 0;
    db_->transact(Access::kRead, [&](Transaction& tx) {
      n = as_int(tx.query("SELECT COUNT(*) FROM " + std::string(table))[0][0]);
    });
    return n;
  }

  // Members are destroyed in reverse order: the store first, then the database it refers to, then
  // the folder given to database_for. Keep this order when adding members.
  testing::TempDir dir_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<CentreStore> store_;
  // Milliseconds, the same unit as the lifetimes and windows passed to the store.
  int64_t now_ = 1'700'000'000'000;
};

TEST_P(StoreTest, RowsAreKeptOnceWhoeverSendsThemAgain) {
  const Joined tablet = join_device();
  const Participant kim = add("김영희", "P001");
  const std::vector<IncomingRow> batch = {
      {"lq3x.0", "sessions", kim.id, testing::session_row("2025-03-04T10:00:00", 3, 1)},
      {"lq3x.1", "answers", kim.id, testing::answer_row("2025-03-04T10:00:00", 1, "cheaper", true, 900)},
  };
  // The last argument is how many rows the tablet says still wait on it. It shows up as waiting in
  // the list of devices.
  BatchOutcome first = store_->store_rows(tablet.device.id, batch, 2);
  EXPECT_EQ(first.held, (std::vector<std::string>{"lq3x.0", "lq3x.1"}));
  EXPECT_TRUE(first.refused.empty());
  EXPECT_EQ(first.added, 2);

  // The same batch again, and again from the tablet after it joined anew (a new device).
  const Joined rejoined = join_device();
  for (int64_t device : {tablet.device.id, rejoined.device.id}) {
    // Reporting 0 replaces the 2 from the first call, which is why waiting is 0 below.
    BatchOutcome again = store_->store_rows(device, batch, 0);
    // Rows already kept are still reported as held, so a sender that missed the first answer
    // learns that they arrived. Only added tells new rows from repeats.
    EXPECT_EQ(again.held, first.held);
    EXPECT_EQ(again.added, 0);
  }
  EXPECT_EQ(count("session_rows"), 1);
  EXPECT_EQ(count("answer_rows"), 1);
  const auto devices = store_->devices();
  ASSERT_EQ(devices.size(), 2u);
  // received counts rows a device was the first to bring. The rejoined device sent the same two
  // rows and stays at 0.
  EXPECT_EQ(devices[0].received, 2);
  EXPECT_EQ(devices[0].waiting, 0);
  EXPECT_EQ(devices[1].received, 0);

  // Kept byte for byte, and given back with the device that sent it.
  const ParticipantRows rows = store_->participant_rows(kim.id, 10);
  ASSERT_EQ(rows.sessions.size(), 1u);
  EXPECT_EQ(rows.sessions[0].row, batch[0].row);
  EXPECT_EQ(rows.sessions[0].device, tablet.device.id);
  ASSERT_EQ(rows.answers.size(), 1u);
  EXPECT_EQ(rows.answers[0].row, batch[1].row);
}

TEST_P(StoreTest, RefusedRowsAreListedWithTheirReasonAndNothingOfThemIsKept) {
  const Joined tablet = join_device();
  const Participant kim = add("김영희");
  const std::string good = testing::session_row("2025-03-04T10:00:00", 3, 1);
  // Stored beforehand so that a.0 in the batch below meets a kept row with the same id and
  // different text.
  store_->store_rows(tablet.device.id, std::vector<IncomingRow>{{"a.0", "sessions", kim.id, good}},
                     std::nullopt);

  // Each of the first six rows breaks a different rule. The good row comes last, which shows that
  // refusals earlier in a batch do not stop the rows after them.
  const std::vector<IncomingRow> batch = {
      {"a.0", "sessions", kim.id, testing::session_row("2025-03-04T10:00:00", 4, 0)},  // another row, same id
      {"a.1", "sessions", kim.id + 100, good},                                         // nobody's
      {"a.2", "answers", kim.id, good},  // a session row as an answer
      {"a.3", "sessions", kim.id, "halvek_66_price_compare,completed\n"},
      {"a.4", "journal", kim.id, good},
      {"bad id!", "sessions", kim.id, good},
      {"a.5", "answers", kim.id, testing::answer_row("2025-03-04T10:00:00", 1, "cheaper", true, 900)},
  };
  const BatchOutcome outcome = store_->store_rows(tablet.device.id, batch, std::nullopt);
  EXPECT_EQ(outcome.held, (std::vector<std::string>{"a.5"}));
  ASSERT_EQ(outcome.refused.size(), 6u);
  // In the order of the batch, since refused is compared with it index by index.
  const std::vector<Refusal> expected = {Refusal::kRecordConflict, Refusal::kParticipant, Refusal::kColumns,
                                         Refusal::kNotCsv,         Refusal::kLog,         Refusal::kRecordId};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(outcome.refused[i].refusal, expected[i]) << i;

  // The kept row is the first one; the four refusals with an id and a log are listed for the worker.
  const ParticipantRows rows = store_->participant_rows(kim.id, 10);
  ASSERT_EQ(rows.sessions.size(), 1u);
  EXPECT_EQ(rows.sessions[0].row, good);
  const auto listed = store_->refused_rows(100);
  // Six were refused, but "journal" is not a known log and "bad id!" is not a valid id, which
  // leaves a.0 to a.3. So a.0 is listed as refused while its first version stays kept.
  EXPECT_EQ(listed.size(), 4u);
  EXPECT_EQ(count("session_rows"), 1);

  // A refused row that comes right (the device fixed it) leaves the list.
  store_->store_rows(tablet.device.id,
                     std::vector<IncomingRow>{
                         {"a.3", "sessions", kim.id, testing::session_row("2025-03-05T10:00:00", 1, 0)}},
                     std::nullopt);
  EXPECT_EQ(store_->refused_rows(100).size(), 3u);
}

TEST_P(StoreTest, ARowSentAgainForAnotherPlayerMovesThere) {
  const Joined tablet = join_device();
  const Participant kim = add("김영희");
  const Participant lee = add("이철수");
  const std::string row = testing::session_row("2025-03-04T10:00:00", 3, 1);
  store_->store_rows(tablet.device.id, std::vector<IncomingRow>{{"m.0", "sessions", kim.id, row}},
                     std::nullopt);
  // The id and the text are unchanged and only the participant differs, so this counts as a
  // correction and not as a conflict. Different text under the same id would be refused, as with
  // a.0 in the test above.
  const auto moved = store_->store_rows(
      tablet.device.id, std::vector<IncomingRow>{{"m.0", "sessions", lee.id, row}}, std::nullopt);
  EXPECT_EQ(moved.held, (std::vector<std::string>{"m.0"}));
  EXPECT_TRUE(store_->participant_rows(kim.id, 10).sessions.empty());
  EXPECT_EQ(store_->participant_rows(lee.id, 10).sessions.size(), 1u);
}

TEST_P(StoreTest, BatchesSentAtOnceKeepEveryRowOnce) {
  const Participant kim = add("김영희");
  std::vector<Joined> tablets;
  for (int i = 0; i < 4; ++i) tablets.push_back(join_device());
  // Each tablet sends 50 rows of its own and the same 20 shared ones (as a tablet rejoined would).
  std::vector<std::thread> threads;
  for (size_t t = 0; t < tablets.size(); ++t) {
    // t is captured by value because the loop changes it while threads run. The rest is captured
    // by reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      std::vector<IncomingRow> rows;
      for (int i = 0; i < 70; ++i) {
        // Tablet 2 names row 5 "shared.5" and row 25 "t2.25". The row's text depends on i alone,
        // so all four tablets send identical text for a shared id and no conflict arises.
        const std::string id =
            i < 20 ? "shared." + std::to_string(i) : "t" + std::to_string(t) + "." + std::to_string(i);
        rows.push_back({id, "answers", kim.id,
                        testing::answer_row("2025-03-04T10:00:00", i % 100 + 1, "gap", i % 2, i)});
      }
      // Seven batches of ten. The first two hold nothing but shared rows, so the threads compete
      // for the same ids right at the start.
      for (size_t at = 0; at < rows.size(); at += 10) {
        store_->store_rows(tablets[t].device.id, std::span(rows).subspan(at, 10), std::nullopt);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(count("answer_rows"), 20 + 4 * 50);
  int64_t received = 0;
  // Which tablet gets the credit for a shared row depends on timing, so only the sum is fixed: 20
  // shared and 200 own rows make 220. A higher sum would mean a row was credited twice.
  for (const Device& d : store_->devices()) received += d.received;
  EXPECT_EQ(received, 20 + 4 * 50);
}

TEST_P(StoreTest, AJoinCodeJoinsOneDeviceBeforeItRunsOut) {
  const std::string code = store_->new_join_code(10 * 60 * 1000);
  ASSERT_EQ(code.size(), 6u);
  const auto joined = store_->join(code, "");
  ASSERT_TRUE(joined);
  // A device that joins with an empty name is named after its id.
  EXPECT_EQ(joined->device.name, "태블릿 " + std::to_string(joined->device.id));
  EXPECT_FALSE(store_->join(code, "")) << "used twice";

  const std::string late = store_->new_join_code(10 * 60 * 1000);
  // The clock lands exactly on the end of the code's life, so a code is already void at that
  // moment, not one millisecond later.
  now_ += 10 * 60 * 1000;
  EXPECT_FALSE(store_->join(late, "")) << "after ten minutes";
  EXPECT_FALSE(store_->join("", ""));

  // The token finds the device; the centre keeps only its hash.
  const auto device = store_->device_of_token(joined->token);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->id, joined->device.id);
  EXPECT_FALSE(store_->device_of_token(joined->token + "x"));
  db_->transact(Access::kRead, [&](Transaction& tx) {
    const auto rows = tx.query("SELECT token_hash FROM devices");
    // One row only: the refused joins above created no device.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(as_text(rows[0][0]), joined->token);
    EXPECT_EQ(as_text(rows[0][0]), token_hash(joined->token));
  });

  EXPECT_TRUE(store_->disconnect(joined->device.id));
  // Disconnecting keeps the device and its token on record, so the lookup still succeeds. A caller
  // must check connected as well as whether a device was found.
  EXPECT_FALSE(store_->device_of_token(joined->token)->connected);
  EXPECT_FALSE(store_->disconnect(joined->device.id + 1));
}

TEST_P(StoreTest, ParticipantsHaveUniqueNamesAndCodesAndHostileTextStaysText) {
  add("김영희", "P001");
  add("이철수");
  // Missing codes must not collide with each other under the rule that codes are unique.
  add("박민수");  // a second participant without a code
  // Gives kNone when the participant was added, so input wrongly accepted shows as a mismatch. It
  // would also raise the count of five checked below.
  const auto problem = [&](std::string_view name, std::string_view code) {
    const auto added = store_->add_participant(name, code, std::nullopt);
    return std::holds_alternative<ParticipantProblem>(added) ? std::get<ParticipantProblem>(added)
                                                             : ParticipantProblem::kNone;
  };
  // Spaces around a name are dropped before it is compared, so this is the name already taken.
  EXPECT_EQ(problem(" 김영희 ", ""), ParticipantProblem::kNameTaken);
  EXPECT_EQ(problem("최지우", "P001"), ParticipantProblem::kCodeTaken);
  EXPECT_EQ(problem("최지우", "p001"), ParticipantProblem::kCodeTaken) << "letters in either case alike";
  EXPECT_EQ(problem("   ", ""), ParticipantProblem::kNameEmpty);
  // 21 syllables are too many, while the 20-character name added below is accepted.
  EXPECT_EQ(problem("가나다라마바사아자차카타파하가나다라마바사", ""), ParticipantProblem::kNameTooLong);
  EXPECT_EQ(problem("a/b", ""), ParticipantProblem::kNameForm);
  EXPECT_EQ(problem("최지우", "P 1"), ParticipantProblem::kCodeForm);

  const std::string hostile = "<b>'); DROP TABLE participants;--";
  const Participant odd = add(hostile.substr(0, 20));
  add("=HYPERLINK(\"x\")");
  const auto list = store_->participants();
  // Three participants from the start and the two odd names; none of the refused attempts left a
  // row. The list follows the order of adding, so index 3 is the first odd name.
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[3].name, hostile.substr(0, 20));
  EXPECT_EQ(*store_->participant(odd.id), odd);
}

TEST_P(StoreTest, FailedAttemptsCountPerAddressAndKindWithinTheWindow) {
  for (int i = 0; i < 5; ++i) store_->note_failure("login", "10.0.0.1");
  store_->note_failure("join", "10.0.0.1");
  EXPECT_EQ(store_->failures("login", "10.0.0.1", 60000), 5);
  EXPECT_EQ(store_->failures("login", "10.0.0.2", 60000), 0);
  EXPECT_EQ(store_->failures("join", "10.0.0.1", 60000), 1);
  // One second past the 60-second window, so all five failures have dropped out of the count.
  now_ += 61000;
  EXPECT_EQ(store_->failures("login", "10.0.0.1", 60000), 0);
}

TEST_P(StoreTest, AWorkersSessionEndsWhenItRunsOutOrThePasswordChanges) {
  const auto hash = hash_password("first password");
  ASSERT_TRUE(hash);
  store_->set_password_hash(*hash);
  EXPECT_TRUE(password_matches(*store_->password_hash(), "first password"));
  EXPECT_FALSE(password_matches(*store_->password_hash(), "first passwore"));

  const auto a = store_->open_session(1000);
  const auto b = store_->open_session(100000);
  EXPECT_EQ(store_->session_guard(a.token), a.csrf);
  // The csrf value belongs to the session but does not open it; only the token does.
  EXPECT_FALSE(store_->session_guard(a.csrf));
  // Exactly the lifetime of a, which ends at that moment, while b has 99 seconds left.
  now_ += 1000;
  EXPECT_FALSE(store_->session_guard(a.token));
  EXPECT_EQ(store_->session_guard(b.token), b.csrf);
  // b had not run out, so only the new password can have ended it.
  store_->set_password_hash(*hash_password("second password"));
  EXPECT_FALSE(store_->session_guard(b.token));

  const auto c = store_->open_session(100000);
  store_->close_session(c.token);
  EXPECT_FALSE(store_->session_guard(c.token));
}

TEST_P(StoreTest, PastGamesComeFromEveryDeviceNewestGamesFirst) {
  const Joined a = join_device();
  const Joined b = join_device();
  const Participant kim = add("김영희");
  std::vector<IncomingRow> from_a, from_b;
  for (int day = 1; day <= 6; ++day) {
    const std::string at = "2025-03-0" + std::to_string(day) + "T10:00:00";
    // Odd days go to device a and even days to b, so each device holds every other game.
    auto& rows = day % 2 ? from_a : from_b;
    rows.push_back({"s" + std::to_string(day), "sessions", kim.id, testing::session_row(at, 1, 0)});
    rows.push_back(
        {"q" + std::to_string(day), "answers", kim.id, testing::answer_row(at, 1, "unit", true, 500)});
  }
  // All of a's rows arrive before b's. Ordering by arrival would give s1, s3, s5, s2, s4, s6, so
  // the result below can only come from the time of the games.
  store_->store_rows(a.device.id, from_a, std::nullopt);
  store_->store_rows(b.device.id, from_b, std::nullopt);

  // The limit keeps the four newest games, days 3 to 6, and drops days 1 and 2. Within the result
  // they run from oldest to newest.
  const ParticipantRows rows = store_->participant_rows(kim.id, 4);
  std::vector<std::string> ids;
  for (const StoredRow& r : rows.sessions) ids.push_back(r.record_id);
  EXPECT_EQ(ids, (std::vector<std::string>{"s3", "s4", "s5", "s6"}));
  ids.clear();
  for (const StoredRow& r : rows.answers) ids.push_back(r.record_id);
  EXPECT_EQ(ids, (std::vector<std::string>{"q3", "q4", "q5", "q6"}));
  EXPECT_EQ(rows.sessions[0].device, a.device.id);
  EXPECT_EQ(rows.sessions[1].device, b.device.id);
}

TEST_P(StoreTest, TheProgrammeIsKept) {
  // What the store answers before any programme was set.
  EXPECT_EQ(store_->programme(), (Programme{"", 2}));
  store_->set_programme({"2025-03-03", 3});
  EXPECT_EQ(store_->programme(), (Programme{"2025-03-03", 3}));
}

INSTANTIATE_TEST_SUITE_P(Databases, StoreTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         testing::backend_name);

}  // namespace
}  // namespace boralmi::centre
