/*
 * Maps the server's message codes to the Korean sentences people read. General messages sit in a
 * table that text_of searches; refusals and participant problems each have a switch. All three
 * return views of string literals, which stay valid for the whole run, and an empty view when
 * there is no text.
 */
#include "centre/texts.h"

#include <array>
#include <utility>

namespace boralmi::centre {
namespace {

// The size is fixed by hand and must grow with each new row. A Text without a row still compiles,
// and text_of then returns an empty view. Numbers inside the sentences, such as the 8 characters
// or the 1 to 7 days, are plain text and do not follow any constant.
constexpr std::array<std::pair<Text, std::string_view>, 18> kTexts{{
    {Text::kDeviceName, "태블릿"},
    {Text::kWrongCode, "연결 코드가 맞지 않거나 시간이 지났습니다. 센터 화면에 있는 새 코드를 넣어 주세요."},
    {Text::kJoinLimited, "연결 코드를 여러 번 잘못 넣으셨습니다. 1분 뒤에 다시 해 보세요."},
    {Text::kWrongPassword, "비밀번호가 맞지 않습니다."},
    {Text::kLoginLimited, "비밀번호를 여러 번 잘못 넣으셨습니다. 1분 뒤에 다시 해 보세요."},
    {Text::kPasswordShort, "비밀번호는 8자 이상이어야 합니다."},
    {Text::kNotLoggedIn, "로그인이 필요합니다."},
    {Text::kGuardMissing, "이 화면을 새로 고친 뒤에 다시 해 보세요."},
    {Text::kDisconnected, "이 기기는 센터와 연결이 끊겼습니다. 기록은 이 기기에 그대로 있습니다."},
    {Text::kUnknownToken, "이 기기는 센터에 연결되어 있지 않습니다."},
    {Text::kBadRequest, "요청을 읽지 못했습니다."},
    {Text::kTooLarge, "한 번에 보낸 내용이 너무 큽니다."},
    {Text::kOtherSite, "다른 사이트에서 온 요청은 받지 않습니다."},
    {Text::kDatabase, "센터의 데이터베이스가 답하지 않습니다. 잠시 뒤에 다시 해 보세요."},
    {Text::kNotFound, "찾는 것이 없습니다."},
    {Text::kProgrammeStart, "시작 날짜는 2025-03-04처럼 넣어 주세요."},
    {Text::kWeeklyTarget, "한 주 목표는 1일에서 7일 사이로 넣어 주세요."},
    {Text::kTooManyRows, "한 번에 보낸 기록이 너무 많습니다."},
}};

}  // namespace

std::string_view text_of(Text text) {
  for (const auto& [key, value] : kTexts) {
    if (key == text) return value;
  }
  return {};
}

// There is no default case, so a compiler that warns about switches can point out a new Refusal
// without a sentence.
std::string_view refusal_text(Refusal refusal) {
  switch (refusal) {
    case Refusal::kRecordId:
      return "기록 번호가 없거나 형식이 틀립니다.";
    case Refusal::kLog:
      return "어느 기록의 줄인지 알 수 없습니다.";
    case Refusal::kParticipant:
      return "센터에 없는 참여자의 기록입니다.";
    case Refusal::kTooLong:
      return "줄이 너무 깁니다.";
    case Refusal::kNotCsv:
      return "CSV 한 줄이 아닙니다.";
    case Refusal::kColumns:
      return "칸 수가 기록의 칸 수와 다릅니다.";
    case Refusal::kValue:
      return "칸의 값이 형식에 맞지 않습니다.";
    case Refusal::kRecordConflict:
      return "같은 기록 번호로 다른 내용이 이미 있습니다.";
  }
  return {};
}

// kNone gives an empty view, the same as a value outside the enum, so emptiness alone does not
// tell the two apart.
std::string_view participant_problem_text(ParticipantProblem problem) {
  switch (problem) {
    case ParticipantProblem::kNone:
      return {};
    case ParticipantProblem::kNameEmpty:
      return "이름을 넣어 주세요.";
    case ParticipantProblem::kNameTooLong:
      return "이름은 20자까지 쓸 수 있습니다.";
    case ParticipantProblem::kNameForm:
      return "이름에 쓸 수 없는 글자가 있습니다(/, \\, 제어 문자).";
    case ParticipantProblem::kCodeForm:
      return "연구 번호는 영문자, 숫자, -로 20자까지 씁니다.";
    case ParticipantProblem::kNameTaken:
      return "같은 이름의 참여자가 이미 있습니다.";
    case ParticipantProblem::kCodeTaken:
      return "같은 연구 번호의 참여자가 이미 있습니다.";
  }
  return {};
}

}  // namespace boralmi::centre
