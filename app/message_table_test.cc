/*
 * Checks the words made from the message table: the filling of places, the texts of failures, save
 * warnings and findings, and the program's name before a line. Failure cases are written once,
 * with P and O standing for names; Cases builds the errors and Filled puts the names into the
 * expected text, so one list serves plain names, names that need quoting and the window's wording.
 * Warnings go through Said, which takes the run's way or the window's and returns what reached the
 * output, so both are held to the same line.
 */
#include "app/message_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "app/messages.h"
#include "app/window_opening.h"
#ifdef _WIN32
#include <sstream>
#else
#include "tests/string_output.h"
#endif

namespace ibconv {
namespace {

TEST(MessageTableTest, FillsEachPlaceInOrderAndTakesValuesAsTheyAre) {
  EXPECT_EQ(TextOf(Text::kNotText, {"/a b.sql", "17"}), "File /a b.sql is not a text script (NUL byte at offset 17)");
  EXPECT_EQ(TextOf(Text::kAttributeNotKept, {"x.sql", "user.tag", "Operation not supported"}),
            "x.sql: extended attribute user.tag not kept (Operation not supported)");
  // A value holding a place of its own is not filled again.
  EXPECT_EQ(TextOf(Text::kCannotOpen, {"%s.sql"}), "Cannot open file %s.sql");
  // With no values given, the default empty list leaves a form without places unchanged.
  EXPECT_EQ(TextOf(Text::kOutOfMemory), "Out of memory");
}

TEST(MessageTableTest, EveryMessageIsOneLineOfItsOwn) {
  std::set<std::string> seen;
  // Counting up and casting works because Text has no explicit values, so its entries run from 0
  // without gaps in table order.
  for (int i = 0; i <= static_cast<int>(Text::kFindingNearMiss); ++i) {
    // Three values suffice, as no form has more than three places; shorter forms ignore the rest.
    // The values differ, so that a place filled out of turn would not look the same.
    const std::string text = TextOf(static_cast<Text>(i), {"A", "B", "C"});
    EXPECT_FALSE(text.empty()) << i;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    EXPECT_EQ(text.find("%s"), std::string::npos) << text;
    EXPECT_TRUE(seen.insert(text).second) << "said twice: " << text;
  }
}

using Reason = ScriptError::Reason;

// A name a terminal would act on, and how the messages quote it.
const std::string kOdd = "a\nb.sql";
// The quoted form is three pieces side by side: 'a', then $'\n' with the line break spelled as a
// backslash and an n, then 'b.sql'. The message thus stays on one line.
const std::string kOddQuoted = "'a'$'\\n''b.sql'";

struct FailureCase {
  ScriptError error;
  const char* text;  // P for the path, O for the other name
};

// One failure about `path` and, for a reason that names one, `other`.
std::vector<FailureCase> Cases(const std::string& path, const std::string& other) {
  // NulByte takes an offset and no path, so the name is put in afterwards.
  const auto nul = [&](std::uint64_t offset) {
    ScriptError error = ScriptError::NulByte(offset);
    error.NameIfUnnamed(path);
    return error;
  };
  // Offset 0 is among the cases because its detail is the text "0", which is not empty and must
  // still be shown. The cases with no reason check the opposite: no empty parentheses may follow
  // the message.
  return {
      {ScriptError(ScriptError::kCannotOpen, path), "Cannot open file P"},
      {ScriptError(ScriptError::kCannotOpen, path, "No such file or directory"),
       "Cannot open file P (No such file or directory)"},
      {ScriptError(ScriptError::kCannotOpen, path, Reason::kReadableOnce),
       "Cannot open file P (a pipe or device can be read only once)"},
      {ScriptError(ScriptError::kCannotOpen, path, Reason::kReservedDeviceName),
       "Cannot open file P (a reserved device name on Windows)"},
      {ScriptError(ScriptError::kReadFailed, path), "Stream read error"},
      {ScriptError(ScriptError::kChanged, path), "File P changed while it was being read"},
      {nul(17), "File P is not a text script (NUL byte at offset 17)"},
      {nul(0), "File P is not a text script (NUL byte at offset 0)"},
      {ScriptError(ScriptError::kNotInPlace, path, Reason::kNotRegularFile),
       "Cannot convert P in place: it is not a regular file; give an output path"},
      {ScriptError(ScriptError::kNotInPlace, path, Reason::kNamesOpenDescriptor),
       "Cannot convert P in place: it names an open descriptor, not a file; give an output path"},
      {ScriptError(ScriptError::kSameFile, path), "File P is both input and output"},
      {ScriptError(ScriptError::kCannotCreate, path), "Cannot create file P"},
      {ScriptError(ScriptError::kCannotCreate, path, "Permission denied"), "Cannot create file P (Permission denied)"},
      {ScriptError(ScriptError::kCannotCreate, path, Reason::kNoTemporaryBeside, "No space left on device"),
       "Cannot create file P (no temporary file can be made beside it: No space left on device)"},
      {ScriptError(ScriptError::kCannotCreate, path, Reason::kAccessControlNotKept, "Operation not supported"),
       "Cannot create file P (its access control list cannot be kept: Operation not supported)"},
      {ScriptError(ScriptError::kCannotCreate, path, Reason::kOwnerAndGroupNotKept, "Operation not permitted"),
       "Cannot create file P (its owner and group cannot be kept: Operation not permitted)"},
      {ScriptError(ScriptError::kCannotCreate, path, Reason::kRenameRefused, "Permission denied"),
       "Cannot create file P (its folder lets no file in it be renamed: Permission denied)"},
      {ScriptError(ScriptError::kCannotCreate, path, Reason::kPlantedName, {}, other),
       "Cannot create file P (O is another user's, in a sticky folder that others can write: it is neither "
       "followed nor written through)"},
      {ScriptError::BackupFailed(path, other, "File exists"),
       "Cannot create file P (the backup of O, which is left unconverted: File exists)"},
      // A copy that failed gives its own reason, or its whole message when it has none.
      {ScriptError::BackupFailed(path, other, ScriptError(ScriptError::kCannotCreate, path, "Disk quota exceeded")),
       "Cannot create file P (the backup of O, which is left unconverted: Disk quota exceeded)"},
      {ScriptError::BackupFailed(path, other, ScriptError(ScriptError::kWriteFailed)),
       "Cannot create file P (the backup of O, which is left unconverted: Stream write error)"},
      {ScriptError(ScriptError::kWriteFailed), "Stream write error"},
  };
}

// `text` with P and O for `path` and `other`.
std::string Filled(std::string text, const std::string& path, const std::string& other) {
  // The search starts again from `at` each time, and each branch moves `at` forward, so the loop
  // ends.
  for (std::size_t at = 0; (at = text.find_first_of("PO", at)) != std::string::npos;) {
    // Only the placeholders: a capital P or O alone between non-letters.
    const bool alone = (at == 0 || !std::isalpha(static_cast<unsigned char>(text[at - 1]))) &&
                       (at + 1 == text.size() || !std::isalpha(static_cast<unsigned char>(text[at + 1])));
    // In "Cannot create file P (Permission denied)" the first P stands between blanks and is
    // replaced, while the second is followed by a letter and stays.
    if (!alone) {
      ++at;
      continue;
    }
    const std::string& name = text[at] == 'P' ? path : other;
    text.replace(at, 1, name);
    // Steps over the name just put in, so that a P or O within it is not taken for a placeholder.
    at += name.size();
  }
  return text;
}

// The path holds a blank and still comes out unquoted from NameForTerminal, so both ways of
// showing names must give the same text here.
TEST(FailureTextTest, EachFailureSaysItsMessageWithItsReason) {
  for (const FailureCase& c : Cases("/a b.sql", "/c.sql")) {
    EXPECT_EQ(FailureText(c.error), Filled(c.text, "/a b.sql", "/c.sql"));
    EXPECT_EQ(FailureText(c.error, NameForTerminal), Filled(c.text, "/a b.sql", "/c.sql")) << "a plain name stays";
  }
}

// Both names need quoting here, one for a line break and the other for a tab. Expecting them
// quoted inside otherwise unchanged text shows that the reason around them is not quoted along
// with them.
TEST(FailureTextTest, EveryNameInAMessageIsQuotedForATerminalAndOnlyThere) {
  for (const FailureCase& c : Cases(kOdd, "x\ty")) {
    EXPECT_EQ(FailureText(c.error), Filled(c.text, kOdd, "x\ty")) << "the window shows names as they are";
    EXPECT_EQ(FailureText(c.error, NameForTerminal), Filled(c.text, kOddQuoted, "'x'$'\\t''y'"));
  }
}

// The path and the system's reason both hold "%s". The path goes in as a value and the reason is
// added after filling, so neither is scanned for places.
TEST(FailureTextTest, APathIsNeverReadAsAForm) {
  EXPECT_EQ(FailureText(ScriptError(ScriptError::kCannotOpen, "/100%s%d.sql", "%s")),
            "Cannot open file /100%s%d.sql (%s)");
}

TEST(FailureTextTest, TheWindowShowsAFailureInTheRunsWords) {
  // The window is lent the run's words; it shows names as they are.
  for (const FailureCase& c : Cases(kOdd, "/c.sql")) {
    // Goes through the function the window is given rather than FailureText itself, so a window
    // lent other words, or names in quotes, would fail here.
    EXPECT_EQ(AppWindowWords().failure(c.error), Filled(c.text, kOdd, "/c.sql"));
  }
}

// What `warning` makes among the run's messages, said by the run or by a save of the window.
std::string Said(const SaveWarning& warning, bool by_the_window) {
#ifdef _WIN32
  // Either output type offers str(), which lets the rest of the function be the same on both
  // platforms.
  std::ostringstream errors;
#else
  StringOutput errors;
#endif
  Messages messages(errors);
  if (by_the_window) {
    // The launch gets an argument count of 0 and no argument list, as only its warning function is
    // called.
    LaunchOfWindow(0, nullptr, messages, std::nullopt).say_save_warning(warning);
  } else {
    messages.Say(warning);
  }
  return errors.str();
}

TEST(SaveWarningTest, EachWarningNamesItsFileAndWhyQuotedForTheTerminal) {
  struct Case {
    SaveWarning warning;
    std::string text;
  };
  // The second case's attribute name ends in the byte 0x1B, which is shown as the octal escape
  // \033 (27 in decimal), so the attribute is quoted as well as the path. The last case leaves
  // both other fields empty, since its form has a place for the path alone.
  const Case cases[] = {
      {{SaveWarning::kAttributeNotKept, "x.sql", "user.tag", "Operation not supported"},
       "x.sql: extended attribute user.tag not kept (Operation not supported)"},
      {{SaveWarning::kAttributeNotKept, kOdd, "user.\x1b", "Operation not supported"},
       kOddQuoted + ": extended attribute 'user.'$'\\033' not kept (Operation not supported)"},
      {{SaveWarning::kTemporaryLeft, kOdd, {}, "Permission denied"},
       kOddQuoted + ": temporary file left behind (it cannot be removed: Permission denied)"},
      {{SaveWarning::kSetIdDropped, "/s.sql", {}, {}},
       "/s.sql: set-user-id and set-group-id bits dropped (the new file has another owner or group)"},
  };
  for (const Case& c : cases) {
    for (const bool by_the_window : {false, true}) {
      // The expected line is built by MessageLine, so the program's name and the line end are
      // compared too, and a warning written twice would fail.
      EXPECT_EQ(Said(c.warning, by_the_window), MessageLine(c.text)) << (by_the_window ? "by the window" : "by the run");
    }
  }
}

TEST(FindingTextTest, EachTextSaysWhatToWriteInstead) {
  for (int kind = 0; kind <= static_cast<int>(FindingKind::kNearMiss); ++kind) {
    // FindingText gives the form itself, so the checks below see the text just as the table has
    // it.
    const std::string_view text = FindingText(static_cast<FindingKind>(kind));
    EXPECT_NE(text.find(": "), std::string_view::npos) << text;  // the shape, then what to do
    EXPECT_EQ(text.find('\n'), std::string_view::npos) << text;
  }
}

// Spelled out in full, because other tests here build their expected lines with MessageLine and
// would not notice a change in it.
TEST(MessagesTest, EveryLineBeginsWithTheProgramsName) {
  EXPECT_EQ(MessageLine("Out of memory"), "ibconv: Out of memory\n");
}

}  // namespace
}  // namespace ibconv
