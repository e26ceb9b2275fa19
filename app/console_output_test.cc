/*
 * Checks how bytes become console text: valid UTF-8 is decoded, other bytes go through a fallback
 * code page, and a sequence cut off at the end can be held back for the bytes to come.
 */
#include "app/output_stream.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace ibconv {
namespace {

constexpr UINT kWindows1251 = 1251;

TEST(ConsoleOutputTest, ShowsUtf8AsItIsAndOtherBytesInTheFallbackCodePage) {
  struct Case {
    const char* what;
    std::string bytes;
    std::wstring shown;
  };
  // In the cut sequence D0 lacks its second byte, so it is shown as code page 1251's U+0420. An
  // encoded surrogate is not valid UTF-8, so its three bytes become three characters.
  const Case cases[] = {
      {"ASCII", "ibconv: Cannot open file a.sql\n", L"ibconv: Cannot open file a.sql\n"},
      {"a UTF-8 path", "File \xD0\xB1\xD0\xB0\xD0\xB7\xD0\xB0.sql", L"File \u0431\u0430\u0437\u0430.sql"},
      {"a Windows-1251 line", "-\xE1\xE0\xE7\xE0\r\n", L"-\u0431\u0430\u0437\u0430\r\n"},
      {"both in one diff", "--- \xD0\xB1.sql\n-\xE1\n", L"--- \u0431.sql\n-\u0431\n"},
      {"a cut sequence at the end", "a\xD0", L"a\u0420"},
      {"an encoded surrogate", "\xED\xA0\x80", L"\u043D\u00A0\u0402"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConsoleText(c.bytes, kWindows1251), c.shown) << c.what;
}

TEST(ConsoleOutputTest, HoldsBackOnlyASequenceThatMayStillEnd) {
  struct Case {
    std::string bytes;
    std::size_t held;
  };
  // E6 97 begins a three-byte sequence, so 2 bytes wait. ED A0 could only end as a surrogate, and
  // C0 and FF never start a sequence, so 0 wait.
  const Case cases[] = {
      {"", 0},           {"abc", 0},         {"a\xD0", 1},           {"a\xE6\x97", 2},
      {"a\xF0\x9F\x93", 3}, {"a\xD0\xB1", 0}, {"a\xE6\x97\xA5", 0},  {"a\xE1", 1},
      {"a\x80", 0},      {"a\xC0", 0},       {"a\xED\xA0", 0},       {"a\xFF", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(UnfinishedUtf8Tail(c.bytes), c.held) << testing::PrintToString(c.bytes);
}

}  // namespace
}  // namespace ibconv
