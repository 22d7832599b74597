// Command lines of every program of the suite: --opt=value as --opt value, help, options
// that do not exist, and --run-for values that no run could reach.
#include <gtest/gtest.h>

#include "user_machine.h"

namespace mistakes {
namespace {

struct Line {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* said;
};
void PrintTo(const Line& l, std::ostream* os) {
  *os << l.name;
}

const Line kLines[] = {
    {"Help", {"--help"}, 0, "usage: "},
    {"ShortHelp", {"-h"}, 0, "--run-for SECONDS"},
    {"UnknownOption", {"--headless", "--bogus"}, 2, "unknown option --bogus\nusage: "},
    {"StrayArgument", {"machine.ini"}, 2, "unexpected argument machine.ini"},
    {"RunForNotANumber", {"--run-for", "nan"}, 2, "--run-for takes a number of seconds"},
    {"RunForInfinite", {"--run-for=inf"}, 2, "--run-for takes a number of seconds"},
    {"RunForTooLong", {"--run-for", "1e30"}, 2, "--run-for takes a number of seconds"},
    {"RunForNegative", {"--run-for=-1"}, 2, "--run-for takes a number of seconds"},
    {"RunForWithoutValue", {"--run-for"}, 2, "--run-for needs a value"},
    // Options with '=' work as with a blank: this machine, and an end.
    {"ValuesAfterEquals",
     {"--headless", "--machine=%DIR%machine.ini", "--run-for=3", "--answer=ok"},
     0,
     "[00:00:0"},
};

class CommandLine : public testing::TestWithParam<std::tuple<const char*, Line>> {};

TEST_P(CommandLine, IsReadAsAUserMeansIt) {
  const auto& [program, line] = GetParam();
  UserMachine machine;
  const Ended run = machine.RunProgram(program, line.args);
  EXPECT_EQ(run.status, line.status) << run.out;
  EXPECT_NE(run.out.find(line.said), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    EveryProgram, CommandLine,
    testing::Combine(testing::Values(OSTREL_PROGRAM, TTXSKIMLO_PROGRAM, MIRRAND_PROGRAM),
                     testing::ValuesIn(kLines)),
    [](const testing::TestParamInfo<std::tuple<const char*, Line>>& info) {
      return std::filesystem::path(std::get<0>(info.param)).filename().string() + "_" +
             std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace mistakes
