#include "conversion/conversion_diff.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <regex>

#include "tests/test_support.h"
#include "tests/write_conversion_diff.h"

namespace ibconv {
namespace {

// The diff of `text` named "db.sql", read in blocks of `block` bytes at most
// `piece` bytes a read, and its summary.
std::pair<std::string, ConversionSummary> Diff(const std::string& text, std::size_t block = kStreamBlockSize,
                                               std::size_t piece = kStreamBlockSize) {
  PieceSource in(text, piece);
  StringSink out;
  const ConversionSummary summary = WriteConversionDiff(in, text.size(), "db.sql", out, block);
  return {out.text, summary};
}

// Runs `command` in a shell in `folder` and returns its exit status.
int RunIn(const TempFolder& folder, const std::string& command) {
  const int status = std::system(("cd '" + folder.path() + "' && " + command).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// `lines`, each followed by the line end `ends` gives it in turn.
std::string Joined(const std::vector<std::string>& lines, const std::vector<std::string>& ends) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += lines[i] + ends[i];
  return text;
}

// What patch should make of `lines`, ended by `ends`: the lines the
// conversion changes as it writes them, with CR LF; the others as they were.
std::string Patched(const std::vector<std::string>& lines, const std::vector<std::string>& ends) {
  const std::vector<std::string> converted = reference::SplitLines(ConvertedText(Joined(lines, ends)));
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += converted[i] == lines[i] ? lines[i] + ends[i] : converted[i] + "\r\n";
  return text;
}

// What `diff -u` prints for `before` and `after`, headers aside.
std::string DiffUnified(const std::string& before, const std::string& after) {
  TempFolder folder;
  WriteBytes(folder / "a", before);
  WriteBytes(folder / "b", after);
  EXPECT_LE(RunIn(folder, "diff -u a b > d"), 1);
  const std::string printed = ReadBytes(folder / "d");
  if (printed.empty()) return printed;
  const std::size_t second_header_end = printed.find('\n', printed.find('\n') + 1);
  return printed.substr(second_header_end + 1);
}

// The hunks of a diff, without its headers and summary line.
std::string Hunks(const std::string& diff) {
  const std::size_t summary_start = diff.rfind('\n', diff.size() - 2) + 1;
  if (summary_start == 0) return "";
  EXPECT_EQ(diff.rfind("--- db.sql\n+++ db.sql\n", 0), 0u) << diff;
  return diff.substr(22, summary_start - 22);
}

// Up to `most` random choices of realistic lines.
std::string RandomChoices(std::mt19937& random, std::size_t most) {
  std::string choices(std::uniform_int_distribution<std::size_t>(0, most)(random), '\0');
  for (char& c : choices) c = static_cast<char>(random());
  return choices;
}

TEST(ConversionDiffTest, ShowsWhatDiffShowsForTheConvertedLines) {
  // Realistic scripts whose changes come at every distance from each other,
  // from the start and from the end, read in blocks that cut lines anywhere.
  // Each line is made unique, so that diff pairs each changed line with its
  // conversion, as the conversion does: where equal lines stand near, diff
  // may pair them otherwise, as minimal as this.
  std::mt19937 random(20261217);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> lines = reference::SplitLines(RealisticScript(RandomChoices(random, 60)));
    std::vector<std::string> ends;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      lines[i] += " -- " + std::to_string(i);
      ends.push_back(random() % 2 ? "\n" : "\r\n");
    }
    // The last line with and without its line end.
    if (!ends.empty() && random() % 4 == 0) ends.back() = "";
    const std::string script = Joined(lines, ends);
    const std::string expected = DiffUnified(script, Patched(lines, ends));
    const auto [diff, summary] = Diff(script, 1 + random() % 80, 1 + random() % 100);
    EXPECT_EQ(Hunks(diff), expected) << script;
    const std::string whole = Diff(script).first;
    EXPECT_EQ(diff.substr(diff.rfind('\n', diff.size() - 2) + 1),
              whole.substr(whole.rfind('\n', whole.size() - 2) + 1));
  }
}

TEST(ConversionDiffTest, PatchAppliesItToGiveTheConvertedLines) {
  // Equal lines near each other too, on scripts with LF, CR LF and mixed
  // line ends: the hunks apply to the script itself where they say, with all
  // their context, and give the conversion's lines with its CR LF; the other
  // lines keep their own line ends.
  std::mt19937 random(20261218);
  for (int round = 0; round < 150; ++round) {
    const std::vector<std::string> lines = reference::SplitLines(RealisticScript(RandomChoices(random, 80)));
    const int kind = round % 3;  // LF, CR LF, mixed
    std::vector<std::string> ends;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ends.push_back(kind == 0 ? "\n" : kind == 1 ? "\r\n" : random() % 2 ? "\n" : "\r\n");
    }
    const std::string script = Joined(lines, ends);
    const auto [diff, summary] = Diff(script, 1 + random() % 80, 1 + random() % 100);
    TempFolder folder;
    WriteBytes(folder / "s.sql", script);
    WriteBytes(folder / "d", diff);
    if (summary.lines_changed > 0) {
      ASSERT_EQ(RunIn(folder, "patch -F0 s.sql < d > log 2>&1"), 0) << ReadBytes(folder / "log");
      EXPECT_EQ(ReadBytes(folder / "log").find("offset"), std::string::npos) << ReadBytes(folder / "log");
      EXPECT_EQ(ReadBytes(folder / "s.sql"), Patched(lines, ends)) << diff;
    } else {
      EXPECT_EQ(Hunks(diff), "");
      EXPECT_EQ(Patched(lines, ends), script);
    }
  }
}

TEST(ConversionDiffTest, CountsWhatTheConversionWouldChange) {
  struct Case {
    const char* name;
    std::string text;
    ConversionSummary expected;
  };
  const Case cases[] = {
      {"an empty script", "", {}},
      {"converted already", "a\r\nAdd Constraint  F  Foreign Key (A)\r\non delete cascade\r\n", {0, 0, 0, 1, 0}},
      {"an LF, a CR, a CR LF and a missing line end", "a\nb\rc\r\nd", {0, 0, 0, 0, 3}},
      {"a CR before a CR LF ends an empty line", "a\r\r\n", {0, 0, 0, 0, 1}},
      {"the worked example",
       "foreign key FK_ORD (CUST_ID) references CUSTOMERS (ID)\r\n  on delete restrict on update restrict\r\n",
       {2, 1, 2, 0, 0}},
      {"a kept line still gives the next one its edits",
       "alter table T add foreign key (A) references U (B)\r\n  on delete RESTRICT\r\n", {1, 0, 1, 1, 0}},
      {"only two restricts a line", "foreign key F (A)\r\nrestrict restrict restrict\r\n", {2, 1, 2, 0, 0}},
      {"a key line after a key line", "foreign key F (A)\r\nforeign key G (B) restrict\r\nrestrict\n",
       {3, 2, 2, 0, 1}},
      {"restrict after no key stays", "create table T (\r\n  on delete restrict\r\n", {}},
  };
  for (const Case& c : cases) {
    const auto [diff, summary] = Diff(c.text);
    EXPECT_EQ(summary.lines_changed, c.expected.lines_changed) << c.name;
    EXPECT_EQ(summary.clauses_rewritten, c.expected.clauses_rewritten) << c.name;
    EXPECT_EQ(summary.restricts_replaced, c.expected.restricts_replaced) << c.name;
    EXPECT_EQ(summary.lines_kept, c.expected.lines_kept) << c.name;
    EXPECT_EQ(summary.line_ends_changed, c.expected.line_ends_changed) << c.name;
    EXPECT_EQ(summary.ChangesAnything(), ConvertedText(c.text) != c.text) << c.name;
    EXPECT_EQ(diff.find("@@") != std::string::npos, summary.lines_changed > 0) << c.name;
  }
}

TEST(ConversionDiffTest, TheSummaryLineNamesEachCount) {
  const std::string diff = Diff("foreign key F (A) on delete restrict\non delete restrict on update restrict\n"
                                 "foreign key G (B)\non update restrict\nAdd Constraint H Foreign Key (C)\nx\r\n")
                                .first;
  EXPECT_TRUE(diff.ends_with("\nforeign-key clauses rewritten: 2, restrict made No Action: 3, "
                             "lines kept in the IB 5.11 form: 1, line ends made CR LF: 5\n"))
      << diff;
}

TEST(ConversionDiffTest, ALongRunOfChangesIsCutIntoHunksThatFitTogether) {
  // Every line changes: one hunk would hold the whole script. The hunks it is
  // cut into stay small, follow each other without a gap or an overlap, and
  // together list every line.
  const std::string line = "foreign key F (A) on delete restrict\r\n";
  const std::size_t lines = 60000;
  const auto [diff, summary] = Diff(Repeated(line, lines));
  EXPECT_EQ(summary.lines_changed, lines);
  const std::regex header(R"(@@ -(\d+),(\d+) \+(\d+),(\d+) @@)");
  std::size_t next_line = 1;
  std::size_t hunks = 0;
  for (std::size_t at = diff.find("\n@@ "); at != std::string::npos;) {
    const std::size_t header_end = diff.find('\n', at + 1);
    std::smatch match;
    const std::string header_text = diff.substr(at + 1, header_end - at - 1);
    ASSERT_TRUE(std::regex_match(header_text, match, header)) << header_text;
    EXPECT_EQ(match[1], match[3]);
    EXPECT_EQ(match[2], match[4]);
    EXPECT_EQ(std::stoul(match[1]), next_line);
    next_line += std::stoul(match[2]);
    at = diff.find("\n@@ ", header_end);
    const std::size_t body_end = at == std::string::npos ? diff.rfind("\nforeign-key clauses") : at;
    EXPECT_LT(body_end - header_end, std::size_t{3} << 20);
    EXPECT_EQ(static_cast<std::size_t>(std::count(diff.begin() + header_end, diff.begin() + body_end, '\n')),
              2 * std::stoul(match[2]));
    ++hunks;
  }
  EXPECT_EQ(next_line, lines + 1);
  EXPECT_GT(hunks, 1u);
}

TEST(ConversionDiffTest, AContextLineLongerThanTheBlockIsShownAsWhenTheBlockHoldsIt) {
  // A long unchanged line is held where it was read while the reading goes
  // on in fresh room: read in small blocks, cut anywhere, the diff is the
  // one of the script read whole. Where every line ends in LF or CR LF, it
  // is also what diff -u shows.
  const auto long_line = [](char fill) { return "insert into T values ('" + std::string(100'000, fill) + "');"; };
  const std::string a = long_line('a');
  const std::string b = long_line('b');
  const std::string key = "alter table T add foreign key F (A) references U (B)";
  const std::string key2 = "alter table T add foreign key G (B) references U (C)";
  const std::string restrict = "  on delete restrict;";
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> ends;
  };
  const Case cases[] = {
      {"right before a change", {"-- start", a, key, restrict, "-- end"}, {"\n", "\n", "\n", "\n", "\n"}},
      {"two lines before a change", {"-- start", a, "-- between", key, restrict}, {"\r\n", "\r\n", "\r\n", "\r\n", "\r\n"}},
      {"four lines before a change", {"-- start", a, "-- 1", "-- 2", "-- 3", key, restrict}, {"\n", "\n", "\n", "\n", "\n", "\n", "\n"}},
      {"followed by no change", {"-- start", a, "-- end"}, {"\n", "\n", "\n"}},
      {"last, without a line end, after a change", {key, restrict, "-- a note", a}, {"\n", "\n", "\n", ""}},
      {"last, without a line end, no change", {"-- start", a}, {"\r\n", ""}},
      {"between two changes", {key, restrict, a, key2, restrict}, {"\n", "\n", "\n", "\n", "\n"}},
      {"among the lines between two hunks", {key, "-- 1", "-- 2", "-- 3", a, "-- 4", key2}, {"\n", "\n", "\n", "\n", "\n", "\n", "\n"}},
      {"CR line ends", {"-- start", a, key, restrict, b}, {"\r", "\r", "\r", "\r", "\r"}},
      {"two in a row, mixed line ends", {"-- start", a, b, key, restrict, "-- end"}, {"\r\n", "\r", "\n", "\r\n", "\n", ""}},
  };
  for (const Case& c : cases) {
    const std::string script = Joined(c.lines, c.ends);
    const std::string expected = Diff(script).first;
    if (std::ranges::none_of(c.ends, [](const std::string& end) { return end == "\r"; })) {
      EXPECT_EQ(Hunks(expected), DiffUnified(script, Patched(c.lines, c.ends))) << c.name;
    }
    for (std::size_t block : {std::size_t{64}, std::size_t{4096}}) {
      for (std::size_t piece : {std::size_t{7}, std::size_t{1000}, std::size_t{65543}, script.size()}) {
        EXPECT_EQ(Diff(script, block, piece).first, expected)
            << c.name << ", block " << block << ", reads of " << piece;
      }
    }
  }
}

TEST(ConversionDiffTest, ANulByteStopsTheDiffWithItsOffset) {
  // What was shown before the NUL is part of a diff of the lines before it;
  // nothing after it is shown, nor a summary line.
  std::string text = Repeated("foreign key F (A)\n", 300);
  text[5000] = '\0';
  text.replace(5001, 5, "AFTER");
  for (std::size_t block : {std::size_t{7}, std::size_t{64}, kStreamBlockSize}) {
    PieceSource in(text, 100);
    StringSink out;
    try {
      WriteConversionDiff(in, text.size(), "db.sql", out, block);
      ADD_FAILURE() << "no error at the NUL, block " << block;
    } catch (const ScriptError& error) {
      EXPECT_EQ(NulOffsetOf(error), 5000u) << block;
      EXPECT_TRUE(error.path().empty()) << "the conversion names no script: its caller does";
    }
    EXPECT_EQ(out.text.find("AFTER"), std::string::npos) << block;
    EXPECT_EQ(out.text.find("foreign-key clauses"), std::string::npos) << block;
  }
  EXPECT_NO_THROW(Diff(Repeated("foreign key F (A)\n", 3)));
}

}  // namespace
}  // namespace ibconv
