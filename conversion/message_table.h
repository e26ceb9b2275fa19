// Every message the user can meet, in one table: the errors about a script
// and its output, the reasons they give, the command line's, the window's.
// Pure text, so that every layer can take its words from here.
#ifndef IBCONV_CONVERSION_MESSAGE_TABLE_H_
#define IBCONV_CONVERSION_MESSAGE_TABLE_H_

#include <initializer_list>
#include <string>
#include <string_view>

namespace ibconv {

/// A message, by what it says. The first ones are ScriptError's kinds, in
/// their order.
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
  kAttributeNotKept,
  kRenameRefused,
  kTemporaryLeft,
  kSetIdDropped,
  kPlantedName,
  kBackupOf,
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
  // The Win32 window's own failures.
  kFileDialogFailed,
  kNoWindowClass,
  kNoWindow,
  kNoControl,
  // Lines that need a look: where, and what to do by hand, by FindingKind.
  kFindingAt,
  kWindowFindingAt,
  kMoreFindings,
  kWindowFindingsHeading,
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

/// The form of `message` as the table holds it, %s and all.
std::string_view FormOf(Text message);

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_MESSAGE_TABLE_H_
