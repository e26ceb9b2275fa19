#include "files/utf16_win32.h"

#include <gtest/gtest.h>

namespace ibconv {
namespace {

TEST(Utf16Test, ValidUtf8GoesThereAndBack) {
  struct Case {
    std::string utf8;
    std::wstring utf16;
  };
  const Case cases[] = {
      {"", L""},
      {"db.sql", L"db.sql"},
      {"caf\xC3\xA9.sql", L"caf\u00E9.sql"},
      {"\xD0\xB1\xD0\xB0\xD0\xB7\xD0\xB0", L"\u0431\u0430\u0437\u0430"},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", L"\u65E5\u672C\u8A9E"},
      {"\xF0\x9F\x93\x84", L"\xD83D\xDCC4"},  // a pair of surrogates
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf8FromUtf16(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(Utf16Test, WhatIsNotUtf8IsRefusedNotGuessed) {
  // Windows-1251 bytes, a lone continuation byte, a cut sequence, an overlong
  // slash, an encoded surrogate.
  for (const std::string bytes : {"\xEF\xF0\xE8.sql", "a\x80", "\xD0", "\xC0\xAF", "\xED\xA0\x80"}) {
    EXPECT_EQ(Utf16FromUtf8(bytes), std::nullopt) << bytes;
  }
}

TEST(Utf16Test, AnUnpairedSurrogateBecomesTheReplacementCharacter) {
  EXPECT_EQ(Utf8FromUtf16(L"a\xD800z"), "a\xEF\xBF\xBDz");
}

}  // namespace
}  // namespace ibconv
