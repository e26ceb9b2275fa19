#include "conversion/case_fold.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/reference_conversion.h"

namespace ibconv {
namespace {

TEST(FoldByteTest, MapsEachSmallLetterToItsCapital) {
  struct Pair {
    unsigned char small, capital;
    const char* name;
  };
  const Pair pairs[] = {
      {'a', 'A', "a"},  {'z', 'Z', "z"},  {0xE0, 0xC0, "а"}, {0xFF, 0xDF, "я"},
      {0xB8, 0xA8, "ё"}, {0xB3, 0xB2, "і"}, {0xBF, 0xAF, "ї"}, {0xBA, 0xAA, "є"},
      {0xB4, 0xA5, "ґ"}, {0xA2, 0xA1, "ў"}, {0x90, 0x80, "ђ"}, {0x83, 0x81, "ѓ"},
      {0x9A, 0x8A, "љ"}, {0x9C, 0x8C, "њ"}, {0x9D, 0x8D, "ќ"}, {0x9E, 0x8E, "ћ"},
      {0x9F, 0x8F, "џ"}, {0xBC, 0xA3, "ј"}, {0xBE, 0xBD, "ѕ"},
  };
  for (const Pair& p : pairs) {
    EXPECT_EQ(reference::FoldByte(p.small), p.capital) << p.name;
    EXPECT_EQ(reference::FoldByte(p.capital), p.capital) << p.name << " (capital stays)";
  }
}

TEST(FoldByteTest, LeavesBytesWithoutACapitalAlone) {
  // Digits, punctuation, controls, and Windows-1251 signs that look like
  // letters but have no capital in the code page (µ, №, «, ©, ...).
  const unsigned char unchanged[] = {0x00, '\t', ' ', '(', '0', '9', '@', '[', '`', '{',
                                     0x7F, 0x82, 0x84, 0x88, 0x98, 0xA0, 0xA9, 0xAB,
                                     0xB0, 0xB5, 0xB9, 0xBB};
  for (unsigned char c : unchanged) EXPECT_EQ(reference::FoldByte(c), c) << "byte " << int(c);
}

TEST(FoldByteTest, HighBytesNeverFoldIntoAscii) {
  for (int c = 0x80; c < 0x100; ++c) {
    unsigned char folded = reference::FoldByte(static_cast<unsigned char>(c));
    EXPECT_TRUE(folded >= 0x80) << "byte " << c << " folds into ASCII";
  }
}

TEST(FoldTest, KeepsLength) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(Fold(all).size(), 256u);
  EXPECT_EQ(Fold("Foreign Key \xE0\xFF"), "FOREIGN KEY \xC0\xDF");
}

TEST(NoCaseNeedleTest, FindsTheFirstOccurrenceInAnyCase) {
  struct Case {
    const char* haystack;
    const char* needle;
    std::size_t from;
    std::size_t expected;
  };
  const std::size_t none = std::string_view::npos;
  const Case cases[] = {
      {"foreign key", "Foreign Key", 0, 0},
      {"  FOREIGN KEY x", "Foreign Key", 0, 2},
      {"a Foreign KEY b foreign key", "Foreign Key", 0, 2},
      {"a Foreign KEY b foreign key", "Foreign Key", 3, 16},
      {"foreign  key", "Foreign Key", 0, none},   // two blanks
      {"foreign\tkey", "Foreign Key", 0, none},   // a tab
      {"foreign ke", "Foreign Key", 0, none},     // cut short at the end
      {"", "Foreign Key", 0, none},
      {"abc", "", 0, none},                       // empty pattern finds nothing
      {"kkkkkey", "KEY", 0, 4},                   // candidates that fail, then a hit
      {"restricted", "RESTRICT", 0, 0},           // inside a longer word
      {"\xC8\xCC\xDF \xE8\xEC\xFF", "\xE8\xEC\xFF", 0, 0},  // ИМЯ found by имя
      {"x(y(", "(", 2, 3},
      {"ab", "abc", 0, none},
      {"abc", "c", 3, none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NoCaseNeedle(c.needle).FindIn(c.haystack, c.from), c.expected)
        << "'" << c.needle << "' in '" << c.haystack << "' from " << c.from;
  }
}

TEST(NoCaseNeedleTest, FindsAFarOccurrenceWhenOneCaseOfALetterNeverOccurs) {
  // The search looks for both cases of one letter of the pattern; here one of
  // them is missing from the text, and the occurrence lies far beyond the
  // first stretch of text looked at.
  const std::string gap(100000, 'x');
  struct Case {
    std::string haystack;
    std::size_t expected;
  };
  const Case cases[] = {
      {gap + "FOREIGN KEY", gap.size()},
      {gap + "foreign key", gap.size()},
      {"FOREIGN KE" + gap + "FOREIGN KEY", 10 + gap.size()},
      {gap + "FOREIGN KE", std::string_view::npos},
      {gap, std::string_view::npos},
  };
  const NoCaseNeedle needle("Foreign Key");
  for (const Case& c : cases) {
    EXPECT_EQ(needle.FindIn(c.haystack), c.expected) << c.haystack.substr(0, 12);
    EXPECT_EQ(needle.FindIn(c.haystack, 5), c.expected) << c.haystack.substr(0, 12);
  }
}

TEST(NoCaseNeedleTest, AgreesWithSearchingFoldedTextEverywhere) {
  // Every pattern of one to three bytes from a small alphabet against a text
  // holding all of them: the prepared search must give what a plain search of
  // the folded text gives.
  const std::string alphabet = "aA(\xE0\xC0 ";
  const std::string text = "xaA((\xE0\xC0 a\xC0 A(\xE0 (A";
  const std::string folded_text = Fold(text);
  std::vector<std::string> patterns = {""};
  for (int length = 1; length <= 3; ++length) {
    std::vector<std::string> longer;
    for (const std::string& p : patterns)
      if (p.size() == static_cast<std::size_t>(length - 1))
        for (char c : alphabet) longer.push_back(p + c);
    patterns.insert(patterns.end(), longer.begin(), longer.end());
  }
  for (const std::string& p : patterns) {
    if (p.empty()) continue;
    for (std::size_t from = 0; from <= text.size(); ++from) {
      EXPECT_EQ(NoCaseNeedle(p).FindIn(text, from), folded_text.find(Fold(p), from))
          << "pattern '" << p << "' from " << from;
    }
  }
}

TEST(ReplaceFirstNoCaseTest, ReplacesOnlyTheFirstOccurrence) {
  struct Case {
    const char* s;
    const char* old_pattern;
    const char* new_pattern;
    const char* expected;
  };
  const Case cases[] = {
      {"foreign key A (x)", "Foreign Key", "Add Constraint ", "Add Constraint  A (x)"},
      {"x FOREIGN KEY y Foreign Key", "Foreign Key", "Z", "x Z y Foreign Key"},
      {"on delete restrict on update restrict", "restrict", "No Action",
       "on delete No Action on update restrict"},
      {"RESTRICTED", "restrict", "No Action", "No ActionED"},
      {"no match here", "restrict", "No Action", "no match here"},
      {"", "restrict", "No Action", ""},
      {"abc", "", "X", "abc"},
      {"a(b(c", "(", " Foreign Key (", "a Foreign Key (b(c"},
      {"\xEF\xF0\xE8\xEC\xE5\xF0", "\xCF\xD0\xC8", "-", "-\xEC\xE5\xF0"},  // пример by ПРИ
  };
  for (const Case& c : cases) {
    std::string s = c.s;
    const bool replaced = reference::ReplaceFirstNoCase(s, NoCaseNeedle(c.old_pattern), c.new_pattern);
    EXPECT_EQ(s, c.expected) << "'" << c.old_pattern << "' in '" << c.s << "'";
    EXPECT_EQ(replaced, s != c.s);
  }
}

TEST(NoCaseNeedleTest, AgreesWithSearchingFoldedTextOnLongerTexts) {
  // The search looks at sixteen places at a time: patterns of every length
  // up to twenty, in texts long and short, from every start.
  std::mt19937 random(2024);
  const std::string alphabet = "aAbB(\xE0\xC0\xB8\xA8 \n";
  for (int round = 0; round < 400; ++round) {
    std::string text(random() % 90, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    std::string pattern(1 + random() % 20, ' ');
    for (char& c : pattern) c = alphabet[random() % alphabet.size()];
    // Often a real occurrence, in another case, somewhere in the text.
    if (round % 2 == 0 && pattern.size() <= text.size()) {
      const std::size_t at = random() % (text.size() - pattern.size() + 1);
      for (std::size_t i = 0; i < pattern.size(); ++i) {
        const auto capital = static_cast<char>(reference::FoldByte(static_cast<unsigned char>(pattern[i])));
        text[at + i] = random() % 2 ? pattern[i] : capital;
      }
    }
    const NoCaseNeedle needle(pattern);
    const std::string folded_text = Fold(text);
    for (std::size_t from = 0; from <= text.size() + 1; ++from) {
      ASSERT_EQ(needle.FindIn(text, from), folded_text.find(Fold(pattern), from))
          << testing::PrintToString(pattern) << " in " << testing::PrintToString(text) << " from " << from;
    }
  }
}

}  // namespace
}  // namespace ibconv
