// How a file name is shown where its bytes could do harm: on a terminal, in a
// diff's headers, in a command offered to the user. Names are bytes; text
// that is valid UTF-8 counts as characters.
#ifndef IBCONV_APP_QUOTING_H_
#define IBCONV_APP_QUOTING_H_

#include <string>
#include <string_view>

namespace ibconv {

/// Whether `name` holds a character a terminal may act on rather than show:
/// a C0 control, DEL, a C1 control (as UTF-8 or as a lone byte), or the
/// Unicode line and paragraph separators.
bool HoldsControlCharacters(std::string_view name);

/// `name` always quoted as coreutils quotes a file name in its "shell-escape"
/// style: between single quotes, with each character it cannot print as
/// $'\n' or $'\033', and a single quote as '\'' (or the whole name in double
/// quotes when a single quote is all that needs it).
std::string ShellEscapeQuoted(std::string_view name);

/// `name` for a message on standard error, which a terminal shows sooner or
/// later (a log, a pipe into `less -R`): ShellEscapeQuoted when it holds
/// control characters, else as it is.
std::string NameForTerminal(std::string_view name);

/// `name` for a command line the user may type: as it is when nothing in it
/// is special to the shell (cmd on Windows), else quoted for it.
std::string NameForCommandLine(std::string_view name);

/// `name` as GNU diff 3.8 writes it in its ---/+++ headers: as it is, or in
/// double quotes with C escapes (\n, \", \\, \033, octal for every byte past
/// ASCII) when it holds a blank, a double quote, a backslash or such a byte.
std::string NameForDiffHeader(std::string_view name);

}  // namespace ibconv

#endif  // IBCONV_APP_QUOTING_H_
