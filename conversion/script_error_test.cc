/*
 * Builds ScriptErrors directly, touching no file, and compares what() with the whole text
 * expected.
 */
#include "conversion/script_error.h"

#include <gtest/gtest.h>

namespace ibconv {
namespace {

TEST(ScriptErrorTest, EachKindSaysItsOwnMessage) {
  struct Case {
    ScriptError::Kind kind;
    const char* detail;
    const char* message;
    bool about_output;
  };
  // kNotText and kNotInPlace take the detail inside the message; for the other kinds "no room" is
  // appended as " (no room)", and an empty detail adds no parentheses.
  const Case cases[] = {
      {ScriptError::kCannotOpen, "", "Cannot open file /a b.sql", false},
      {ScriptError::kCannotOpen, "No such file or directory", "Cannot open file /a b.sql (No such file or directory)",
       false},
      {ScriptError::kCannotOpen, "File name too long", "Cannot open file /a b.sql (File name too long)", false},
      {ScriptError::kReadFailed, "", "Stream read error", false},
      {ScriptError::kChanged, "", "File /a b.sql changed while it was being read", false},
      {ScriptError::kNotText, "17", "File /a b.sql is not a text script (NUL byte at offset 17)", false},
      {ScriptError::kNotInPlace, "why", "Cannot convert /a b.sql in place: why", false},
      {ScriptError::kSameFile, "", "File /a b.sql is both input and output", true},
      {ScriptError::kCannotCreate, "", "Cannot create file /a b.sql", true},
      {ScriptError::kCannotCreate, "no room", "Cannot create file /a b.sql (no room)", true},
      {ScriptError::kWriteFailed, "", "Stream write error", true},
  };
  for (const Case& c : cases) {
    // Every kind is given the path, though the two stream errors have no place for it.
    const ScriptError error(c.kind, "/a b.sql", c.detail);
    EXPECT_STREQ(error.what(), c.message);
    EXPECT_EQ(error.kind(), c.kind);
    EXPECT_EQ(error.about_output(), c.about_output) << c.message;
  }
}

// The empty detail is still left over as a second value here: were the filled text scanned again,
// the path's %s would take it and leave /100%d.sql.
TEST(ScriptErrorTest, PathsAreTakenAsTheyAre) {
  // A path is never read as a message form: its own %s and %d stay.
  EXPECT_STREQ(ScriptError(ScriptError::kCannotOpen, "/100%s%d.sql").what(), "Cannot open file /100%s%d.sql");
}

}  // namespace
}  // namespace ibconv
