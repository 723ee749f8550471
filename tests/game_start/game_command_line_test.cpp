/*
 * Checks how server, proxy and version values become the command line that starts the game.
 * BuildGameCommandLine puts the arguments together in a fixed order; values with blanks are
 * quoted, and values that could break out of their argument are refused. The resource address list
 * and the pass-through text are also tested through their own functions, because ids may be
 * dropped and one switch is cut out. A refusal yields an error code and an empty line, so a partly
 * built line is not handed on.
 */
#include "game_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_server_bases.h"

namespace {

// Inputs returns a valid set that tests change one value at a time. It leaves the proxy and the
// pass-through text at their defaults, which is why the ordinary line shows -proxy=:-1 and ends in
// two blanks.
class GameCommandLineTest : public ::testing::Test {
 protected:
  TestServerBases bases_;

  static GameCommandLineInputs Inputs() {
    GameCommandLineInputs inputs;
    inputs.gamePath = L"C:\\Game\\System\\Pelmora.exe";
    inputs.serverName = L"N";
    inputs.serverAddress = L"10.0.0.1";
    inputs.serverPort = L"7000";
    inputs.updateServerIds = {1, 2};
    inputs.lastResVersionNum = L"V";
    return inputs;
  }
};

TEST_F(GameCommandLineTest, OrdinaryValuesKeepTheGamesFormat) {
  const GameCommandLine command = BuildGameCommandLine(Inputs());
  EXPECT_EQ(0u, command.error);
  EXPECT_EQ(L"C:\\Game\\System\\Pelmora.exe -updated -zone=N -host=10.0.0.1:7000 -proxy=:-1 "
            L"-resurl0=http://res1/r/V\\ -resurl1=http://res2/r/V\\  ",
            command.line);
}

TEST_F(GameCommandLineTest, ValueForms) {
  // A blank alone calls for quotes, while a double quote or a control character, 0x7F included, is
  // refused outright. A trailing backslash is harmless without quotes, so it stays plain.
  const struct {
    const wchar_t* value;
    ArgumentValueForm form;
  } cases[] = {
      {L"", ArgumentValueForm::Plain},
      {L"\x4E00\x533A-1", ArgumentValueForm::Plain},
      {L"C:\\a\\", ArgumentValueForm::Plain},
      {L"a b", ArgumentValueForm::Quoted},
      {L"a\"b", ArgumentValueForm::Refused},
      {L"a\tb", ArgumentValueForm::Refused},
      {L"a\nb", ArgumentValueForm::Refused},
      {L"a\x7F", ArgumentValueForm::Refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.value)));
    EXPECT_EQ(c.form, ClassifyArgumentValue(c.value));
  }
}

TEST_F(GameCommandLineTest, QuotedValueDoublesOnlyTheBackslashesBeforeTheClosingQuote) {
  std::wstring line;
  // Windows argument splitting gives backslashes a special meaning only before a double quote. The
  // one inside a\b therefore stays single, while the two at the end become four, or they would
  // escape the closing quote.
  ASSERT_TRUE(AppendArgument(line, L"-x=", L"a\\b c\\\\"));
  EXPECT_EQ(L"-x=\"a\\b c\\\\\\\\\"", line);
  line.clear();
  EXPECT_FALSE(AppendArgument(line, L"-x=", L"a\"b"));
  EXPECT_EQ(L"", line);
}

TEST_F(GameCommandLineTest, EveryOutsideValueIsQuotedOrRefused) {
  const struct {
    const char* what;
    void (*change)(GameCommandLineInputs&);
    const wchar_t* piece;  // expected in the line, or the refused argument
    bool refused;
  } cases[] = {
      {"name blank", [](GameCommandLineInputs& i) { i.serverName = L"A B"; }, L" -zone=\"A B\" ", false},
      {"address blank", [](GameCommandLineInputs& i) { i.serverAddress = L"a b"; }, L" -host=\"a b:7000\" ", false},
      {"port blank", [](GameCommandLineInputs& i) { i.serverPort = L"70 0"; }, L" -host=\"10.0.0.1:70 0\" ", false},
      {"proxy blank", [](GameCommandLineInputs& i) { i.proxyAddress = L"p x"; }, L" -proxy=\"p x:-1\" ", false},
      {"version blank", [](GameCommandLineInputs& i) { i.lastResVersionNum = L"1 2"; },
       L" -resurl0=\"http://res1/r/1 2\\\\\" -resurl1=\"http://res2/r/1 2\\\\\"  ", false},
      {"path blank", [](GameCommandLineInputs& i) { i.gamePath = L"C:\\My Game\\System\\Pelmora.exe"; },
       L"\"C:\\My Game\\System\\Pelmora.exe\" -updated ", false},
      {"name quote", [](GameCommandLineInputs& i) { i.serverName = L"A\" -x"; }, L"-zone=", true},
      {"address quote", [](GameCommandLineInputs& i) { i.serverAddress = L"\""; }, L"-host=", true},
      {"port line feed", [](GameCommandLineInputs& i) { i.serverPort = L"1\n"; }, L"-host=", true},
      {"proxy tab", [](GameCommandLineInputs& i) { i.proxyAddress = L"a\tb"; }, L"-proxy=", true},
      {"version quote", [](GameCommandLineInputs& i) { i.lastResVersionNum = L"1\" -y"; }, L"-resurl0=", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameCommandLineInputs inputs = Inputs();
    c.change(inputs);
    const GameCommandLine command = BuildGameCommandLine(inputs);
    if (c.refused) {
      // One bad value rejects the whole line, and refusedArgument names the argument it was meant
      // for. A bad version is reported under -resurl0, the first address that uses it.
      EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), command.error);
      EXPECT_EQ(c.piece, command.refusedArgument);
      EXPECT_EQ(L"", command.line);
    } else {
      EXPECT_EQ(0u, command.error);
      EXPECT_NE(std::wstring::npos, command.line.find(c.piece)) << testing::PrintToString(command.line);
    }
  }
}

TEST_F(GameCommandLineTest, ResourceListSkipsIdsWithoutBaseAndNumbersWithoutGaps) {
  std::wstring list, refused;
  // Ids 4 and 65535 have no base and are skipped without using up a number, so 3, 0 and 2 become
  // 0, 1 and 2. Id 0 has an empty base but still counts, leaving just the version and a backslash.
  ASSERT_TRUE(BuildResourceAddressList({4, 3, 65535, 0, 2}, L"V", list, refused));
  EXPECT_EQ(L"-resurl0=http://res3/r/V\\ -resurl1=V\\ -resurl2=http://res2/r/V\\ ", list);
  ASSERT_TRUE(BuildResourceAddressList({}, L"V", list, refused));
  EXPECT_EQ(L"", list);
}

TEST_F(GameCommandLineTest, BackDownloadSwitchIsRemovedEverywhere) {
  const struct {
    const wchar_t* before;
    const wchar_t* after;
  } cases[] = {
      {L"-backdownload-x", L"-x"},
      {L"a-backdownloadb-backdownload", L"ab"},
      // Switches that close up when another is removed from their middle.
      {L"-back-backdownloaddownload", L""},
      {L"x-back-back-backdownloaddownloaddownloady", L"xy"},
      {L"-backdown-backdownloadload -x", L" -x"},
      {L"--backdownloadbackdownload", L""},
      {L"-backdownloa-backdownloadd", L""},
      {L"-backdownlo", L"-backdownlo"},
      {L"-BACKDOWNLOAD", L"-BACKDOWNLOAD"},
      {L"", L""},
  };
  for (const auto& c : cases) {
    std::wstring text = c.before;
    // One pass is not enough. Cutting the inner switch from -back-backdownloaddownload joins the
    // ends into a new -backdownload, which must go as well. Matching is case-sensitive.
    RemoveBackDownloadSwitch(text);
    EXPECT_EQ(c.after, text) << testing::PrintToString(std::wstring(c.before));
  }
}

TEST_F(GameCommandLineTest, LineLongerThanCreateProcessTakesIsRefusedNotCut) {
  GameCommandLineInputs inputs = Inputs();
  const std::size_t rest = BuildGameCommandLine(inputs).line.size();
  // The pass-through text comes last and is copied as it stands, so each x adds one character.
  // Filling up the difference lands exactly on the limit, and one more goes over it.
  inputs.passThroughArgs.assign(kMaxGameCommandLineLength - rest, L'x');
  GameCommandLine command = BuildGameCommandLine(inputs);
  EXPECT_EQ(0u, command.error);
  EXPECT_EQ(kMaxGameCommandLineLength, command.line.size());
  inputs.passThroughArgs += L'x';
  command = BuildGameCommandLine(inputs);
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE), command.error);
  EXPECT_EQ(L"", command.line);
}

}  // namespace
