// Every message of the run, in one table (the errors about a script and its
// output, their reasons, the save's warnings, the command line's, what became
// of the window, the lines that need a look), and the words of the lower
// layers' values made from it: a failure, a save's warning, a finding. Made
// here alone and lent to the window (app/window_opening.h); the window's own
// fixed words are window/window_texts.h.
#ifndef IBCONV_APP_MESSAGE_TABLE_H_
#define IBCONV_APP_MESSAGE_TABLE_H_

#include <initializer_list>
#include <string>
#include <string_view>

#include "conversion/finding.h"
#include "conversion/script_error.h"
#include "files/save_warnings.h"

namespace ibconv {

/// A message, by what it says. The first ones are ScriptError's kinds, in
/// their order; the lines that need a look are FindingKind's, in its order.
enum class Text {
  // Errors about a script and its output.
  kCannotOpen,
  kReadFailed,
  kChanged,
  kNotText,
  kNotInPlace,
  kSameFile,
  kCannotCreate,
  kWriteFailed,
  // The reasons they give.
  kNoTemporaryBeside,
  kNamesOpenDescriptor,
  kNotRegularFile,
  kAccessControlNotKept,
  kOwnerAndGroupNotKept,
  kReadableOnce,
  kReservedDeviceName,
  kRenameRefused,
  kPlantedName,
  kBackupOf,
  // What a save went on without.
  kAttributeNotKept,
  kTemporaryLeft,
  kSetIdDropped,
  // Any handler's last word.
  kOutOfMemory,
  kUnexpectedError,
  // One script's failure among several, where the message names none.
  kFailureOf,
  // The command line's refusals.
  kUnknownOption,
  kTooManyArguments,
  kConvertEachInstead,
  kDiffNeedsScript,
  kDiffTakesOneScript,
  kInPlaceNeedsScript,
  kDiffAndInPlace,
  kStandardInputInPlace,
  kSqlNeedsScript,
  // What became of the window.
  kNoSuchFile,
  kIsAFolder,
  kOpeningTheWindow,
  kCannotOpenWindow,
  kNoDisplay,
  kNoDisplayFor,
  kModuleNotFound,
  kModuleOfAnotherVersion,
  kQtMissing,
  kWindowProgramByHand,
  // Lines that need a look: where, and what to do by hand, by FindingKind.
  kFindingAt,
  kWindowFindingAt,
  kMoreFindings,
  kFindingParenthesisBeforeKey,
  kFindingKeyWordsLost,
  kFindingAddBeforeClause,
  kFindingClauseInCreateTable,
  kFindingClauseWithoutAdd,
  kFindingSecondClause,
  kFindingEditInCommentOrString,
  kFindingRestrictInWord,
  kFindingRestrictLeft,
  kFindingNearMiss,
  kFindingShapeNotMended,
};

/// The text of `message`, each %s in it filled by the next of `values`.
std::string TextOf(Text message, std::initializer_list<std::string_view> values = {});

// The words of the lower layers' values.

/// How a text shows a file's name: NameAsItIs, or quoted for where the text
/// goes (NameForTerminal, app/messages.h).
using NameShown = std::string (*)(std::string_view name);

/// `name` as it is: the window's boxes, which no terminal reads.
std::string NameAsItIs(std::string_view name);

/// The text of `error`: its kind's message about its file, with its reason,
/// the program's or the system's, after it in parentheses where the message
/// holds no place for it. Names as `shown` shows them.
std::string FailureText(const ScriptError& error, NameShown shown = NameAsItIs);

/// The text of `warning`, names as `shown` shows them.
std::string SaveWarningText(const SaveWarning& warning, NameShown shown = NameAsItIs);

/// The fixed text of `kind`: what is wrong and what to write by hand.
std::string_view FindingText(FindingKind kind);

}  // namespace ibconv

#endif  // IBCONV_APP_MESSAGE_TABLE_H_
