// The run's words (WindowWords), lent to the window as it opens: its fixed
// words are window_texts.h.
#ifndef IBCONV_WINDOW_WINDOW_WORDS_H_
#define IBCONV_WINDOW_WINDOW_WORDS_H_

#include <string>

#include "conversion/finding.h"
#include "conversion/script_error.h"
#include "files/save_warnings.h"
#include "window/window_launch.h"

namespace ibconv {

/// Lends the window `words` (which must outlive it) from now on.
void LendWindowWords(const WindowWords* words);

/// The words lent; none (every text empty) until some are.
const WindowWords& LentWords();

/// The text of `error` in `words`.
std::string FailureWords(const ScriptError& error, const WindowWords& words = LentWords());

/// The row of `finding` in `words`.
std::string FindingRowWords(const Finding& finding, const WindowWords& words = LentWords());

/// The row that says `count` more lines need a look, in `words`.
std::string MoreFindingsWords(std::size_t count, const WindowWords& words = LentWords());

/// Has every save's warning said through `say` from now on.
void ReportSaveWarningsThrough(SaveWarningSayer say);

}  // namespace ibconv

#endif  // IBCONV_WINDOW_WINDOW_WORDS_H_
