// Every text the server itself says (its answers' messages, the name it gives
// a device). The worker's page keeps its own texts in page/texts.js.
#pragma once

#include <string_view>

#include "centre/rows.h"
#include "centre/store.h"

namespace boralmi::centre {

enum class Text {
  kDeviceName,
  kWrongCode,
  kJoinLimited,
  kWrongPassword,
  kLoginLimited,
  kPasswordShort,
  kNotLoggedIn,
  kGuardMissing,
  kDisconnected,
  kUnknownToken,
  kBadRequest,
  kTooLarge,
  kOtherSite,
  kDatabase,
  kNotFound,
  kProgrammeStart,
  kWeeklyTarget,
  kTooManyRows,
};

std::string_view text_of(Text text);
std::string_view refusal_text(Refusal refusal);
std::string_view participant_problem_text(ParticipantProblem problem);

}  // namespace boralmi::centre
