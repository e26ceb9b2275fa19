#include "app/command_line.h"

#include <gtest/gtest.h>

#include <map>

namespace ibconv {
namespace {

using Action = LaunchPlan::Action;

TEST(PlanLaunchTest, ChoosesTheModeFromTheArguments) {
  const std::map<std::string, PathKind> disk = {
      {"a.sql", PathKind::kFile}, {"dir", PathKind::kFolder}, {"--help", PathKind::kMissing},
      {"--version", PathKind::kMissing}, {"--diff", PathKind::kMissing}, {"-x.sql", PathKind::kFile}};
  auto kind_of = [&](const std::string& path) {
    auto found = disk.find(path);
    return found == disk.end() ? PathKind::kMissing : found->second;
  };
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::string source, target, ignored;
  };
  const Case cases[] = {
      {{}, Action::kOpenWindow, "", "", ""},
      {{"a.sql"}, Action::kConvert, "a.sql", "a.sql", ""},
      {{"a.sql", "out.sql"}, Action::kConvert, "a.sql", "out.sql", ""},
      {{"a.sql", "out.sql", "third"}, Action::kConvert, "a.sql", "out.sql", ""},
      {{"-x.sql"}, Action::kConvert, "-x.sql", "-x.sql", ""},
      {{"missing.sql"}, Action::kOpenWindow, "", "", "missing.sql"},
      {{"missing.sql", "out.sql"}, Action::kOpenWindow, "", "", "missing.sql"},
      {{"dir", "out.sql"}, Action::kOpenWindow, "", "", "dir"},
      {{"--diff", "a.sql"}, Action::kDiff, "a.sql", "", ""},
      {{"--diff", "missing.sql", "x"}, Action::kDiff, "missing.sql", "", ""},
      {{"--diff"}, Action::kDiff, "", "", ""},
      {{"a.sql", "--diff"}, Action::kConvert, "a.sql", "--diff", ""},
      {{"--help"}, Action::kShowHelp, "", "", ""},
      {{"--version", "x"}, Action::kShowVersion, "", "", ""},
  };
  for (const Case& c : cases) {
    LaunchPlan plan = PlanLaunch(c.arguments, kind_of);
    std::string shown = testing::PrintToString(c.arguments);
    EXPECT_EQ(plan.action, c.action) << shown;
    EXPECT_EQ(plan.source, c.source) << shown;
    EXPECT_EQ(plan.target, c.target) << shown;
    EXPECT_EQ(plan.ignored_argument, c.ignored) << shown;
  }
}

TEST(PlanLaunchTest, AFileNamedLikeAnOptionIsConverted) {
  auto everything_exists = [](const std::string&) { return PathKind::kFile; };
  for (const char* option : {"--help", "--version", "--diff"}) {
    LaunchPlan plan = PlanLaunch({option, "a.sql"}, everything_exists);
    EXPECT_EQ(plan.action, Action::kConvert) << option;
    EXPECT_EQ(plan.source, option);
    EXPECT_EQ(plan.target, "a.sql");
  }
}

TEST(KindOfPathTest, TellsFilesFoldersAndMissingPathsApart) {
  EXPECT_EQ(KindOfPath("/"), PathKind::kFolder);
  EXPECT_EQ(KindOfPath("/dev/null"), PathKind::kFile);
  EXPECT_EQ(KindOfPath("/no/such/path/at/all"), PathKind::kMissing);
  EXPECT_EQ(KindOfPath(""), PathKind::kMissing);
}

}  // namespace
}  // namespace ibconv
