#include "app/messages.h"

#include <gtest/gtest.h>

#include <string>

namespace ibconv {
namespace {

struct Case {
  std::string name;
  std::string shown;
};

// The expected texts are what coreutils 9.1 (cat's and ls's messages and
// `ls --quoting-style=shell-escape`) and GNU diff 3.8 printed for these names
// in a UTF-8 locale.

TEST(NameForTerminalTest, QuotesNamesWithControlCharactersAsCoreutilsDoes) {
  const Case cases[] = {
      // Left as they are: nothing a terminal acts on.
      {"a.sql", "a.sql"},
      {"with blank.sql", "with blank.sql"},
      {"it's", "it's"},
      {"caf\xC3\xA9.sql", "caf\xC3\xA9.sql"},
      {"\xEF\xF0\xE8\xEC\xE5\xF0.sql", "\xEF\xF0\xE8\xEC\xE5\xF0.sql"},  // Windows-1251
      {"nx\xD0", "nx\xD0"},
      {"a\xE2\x80", "a\xE2\x80"},  // an unfinished sequence
      // Quoted.
      {"a\nb", "'a'$'\\n''b'"},
      {"a\033[31mb", "'a'$'\\033''[31mb'"},
      {"a\tb", "'a'$'\\t''b'"},
      {"a\rb", "'a'$'\\r''b'"},
      {"nx\ab", "'nx'$'\\a''b'"},
      {"nx\vb", "'nx'$'\\v''b'"},
      {"nx\fb", "'nx'$'\\f''b'"},
      {"nx\bb", "'nx'$'\\b''b'"},
      {"a\x7f" "b", "'a'$'\\177''b'"},
      {"x\xC2\x9By", "'x'$'\\302\\233''y'"},  // U+009B, a C1 control
      {"x\x9By", "'x'$'\\233''y'"},            // the same as a lone byte
      {"a\xE2\x80\xA8" "b\001", "'a'$'\\342\\200\\250''b'$'\\001'"},
      {"\na", "''$'\\n''a'"},
      {"\033", "''$'\\033'"},
      {"a\001\002b", "'a'$'\\001\\002''b'"},
      {"a\033\\b", "'a'$'\\033''\\b'"},
      {"nx:\033", "'nx:'$'\\033'"},
      {"?\033", "'?'$'\\033'"},
      {"{\033", "'{'$'\\033'"},
      {"\xD0\xB1\001", "'\xD0\xB1'$'\\001'"},
      {"caf\xE9\n", "'caf'$'\\351\\n'"},
      // A single quote: written in two passes, as coreutils does, down to
      // the '' that a name ending in an escape leaves at the start.
      {"a\033'b", "'a'$'\\033'\\''b'"},
      {"a'b\033", "'''a'\\''b'$'\\033'"},
      {"it's \033", "'''it'\\''s '$'\\033'"},
      {"\033a'b\033", "'\\033''a'\\''b'$'\\033'"},
      {"a'b\033/x", "'a'\\''b'$'\\033''/x'"},
  };
  for (const Case& c : cases) EXPECT_EQ(NameForTerminal(c.name), c.shown) << testing::PrintToString(c.name);
}

TEST(NameForCommandLineTest, QuotesOnlyWhatTheShellWouldRead) {
#ifdef _WIN32
  const Case cases[] = {
      {"a.sql", "a.sql"},
      {"C:\\scripts\\a.sql", "C:\\scripts\\a.sql"},
      {"C:\\my scripts\\a.sql", "\"C:\\my scripts\\a.sql\""},
      {"a&b.sql", "\"a&b.sql\""},
      {"", "\"\""},
  };
#else
  const Case cases[] = {
      {"a.sql", "a.sql"},
      {"-x", "-x"},
      {"%a", "%a"},
      {"+a", "+a"},
      {"a,b", "a,b"},
      {"a:b", "a:b"},
      {"a@b", "a@b"},
      {"a]b", "a]b"},
      {"a#", "a#"},
      {"a~", "a~"},
      {"{a", "{a"},
      {"a}b", "a}b"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"#a", "'#a'"},
      {"~a", "'~a'"},
      {"{", "'{'"},
      {"{x}", "{x}"},
      {"a=b", "'a=b'"},
      {"a^b", "'a^b'"},
      {"a!b", "'a!b'"},
      {"a$b", "'a$b'"},
      {"a&b", "'a&b'"},
      {"a*b", "'a*b'"},
      {"a\\b", "'a\\b'"},
      {"a b", "'a b'"},
      {"it's", "\"it's\""},
      {"x\xE9", "'x'$'\\351'"},
      {"a\nb", "'a'$'\\n''b'"},
      {"", "''"},
      // With a single quote: double quotes where they do, else two passes.
      {"a'b c", "\"a'b c\""},
      {"a'b$c", "'a'\\''b$c'"},
      {"a\"b'c", "'a\"b'\\''c'"},
      {"a\\b'c", "'a\\b'\\''c'"},
      {"a`b'c", "'a`b'\\''c'"},
      {"caf\xE9", "'caf'$'\\351'"},
      {"nx\xD0", "'nx'$'\\320'"},
  };
#endif
  for (const Case& c : cases) EXPECT_EQ(NameForCommandLine(c.name), c.shown) << testing::PrintToString(c.name);
}

TEST(NameForDiffHeaderTest, QuotesAsGnuDiffDoes) {
  const Case cases[] = {
      {"orders.sql", "orders.sql"},
      {"it's", "it's"},
      {"a$b", "a$b"},
      {"a\x7f" "b", "a\x7f" "b"},
      {"a b", "\"a b\""},
      {"n\nl.sql", "\"n\\nl.sql\""},
      {"e\033[1mx.sql", "\"e\\033[1mx.sql\""},
      {"a\tb", "\"a\\tb\""},
      {"a\rb", "\"a\\rb\""},
      {"a\ab", "\"a\\ab\""},
      {"a\vb", "\"a\\vb\""},
      {"a\fb", "\"a\\fb\""},
      {"a\bb", "\"a\\bb\""},
      {"a\001b", "\"a\\001b\""},
      {"a\\b", "\"a\\\\b\""},
      {"a\"b", "\"a\\\"b\""},
      {"a'b\033", "\"a'b\\033\""},
      {"caf\xC3\xA9", "\"caf\\303\\251\""},
      {"caf\xE9", "\"caf\\351\""},
      {"a\xFF" "b", "\"a\\377b\""},
  };
  for (const Case& c : cases) EXPECT_EQ(NameForDiffHeader(c.name), c.shown) << testing::PrintToString(c.name);
}

}  // namespace
}  // namespace ibconv
