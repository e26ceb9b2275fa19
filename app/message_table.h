// Every message of the run in one table, and the words it makes of a failure
// and a finding. Lent to the window (app/window_opening.h).
#ifndef IBCONV_APP_MESSAGE_TABLE_H_
#define IBCONV_APP_MESSAGE_TABLE_H_

#include <initializer_list>
#include <string>
#include <string_view>

#include "conversion/finding.h"
#include "conversion/script_error.h"

namespace ibconv {

/// Every message and its form, each %s filled by a value. The first ones are
/// ScriptError's kinds, the findings FindingKind's, in their order.
#define IBCONV_MESSAGES(X) \
  /* Errors about a script and its output. */ \
  X(kCannotOpen, "Cannot open file %s") \
  X(kReadFailed, "Stream read error") \
  X(kChanged, "File %s changed while it was being read") \
  X(kNotText, "File %s is not a text script (NUL byte at offset %s)") \
  X(kNotInPlace, "Cannot convert %s in place: %s") \
  X(kSameFile, "File %s is both input and output") \
  X(kCannotCreate, "Cannot create file %s") \
  X(kWriteFailed, "Stream write error") \
  /* The reasons they give. */ \
  X(kNoTemporaryBeside, "no temporary file can be made beside it: %s") \
  X(kNamesOpenDescriptor, "it names an open descriptor, not a file; give an output path") \
  X(kNotRegularFile, "it is not a regular file; give an output path") \
  X(kAccessControlNotKept, "its access control list cannot be kept: %s") \
  X(kOwnerAndGroupNotKept, "its owner and group cannot be kept: %s") \
  X(kReadableOnce, "a pipe or device can be read only once") \
  X(kReservedDeviceName, "a reserved device name on Windows") \
  X(kRenameRefused, "its folder lets no file in it be renamed: %s") \
  X(kPlantedName, \
    "%s is another user's, in a sticky folder that others can write: it is neither followed nor written through") \
  X(kBackupOf, "the backup of %s, which is left unconverted: %s") \
  /* What a save went on without. */ \
  X(kAttributeNotKept, "%s: extended attribute %s not kept (%s)") \
  X(kTemporaryLeft, "%s: temporary file left behind (it cannot be removed: %s)") \
  X(kSetIdDropped, "%s: set-user-id and set-group-id bits dropped (the new file has another owner or group)") \
  /* Any handler's last word. */ \
  X(kOutOfMemory, "Out of memory") \
  X(kUnexpectedError, "Unexpected error") \
  /* One script's failure among several, where the message names none. */ \
  X(kFailureOf, "%s: %s") \
  /* The command line's refusals. */ \
  X(kUnknownOption, "unknown option %s") \
  X(kTooManyArguments, \
    "%s arguments given; without -i ibconv takes one SCRIPT and at most one OUTPUT, so nothing was converted") \
  X(kConvertEachInstead, "to convert each in place, write: %s") \
  X(kDiffNeedsScript, "--diff needs a SCRIPT") \
  X(kDiffTakesOneScript, "--diff takes one SCRIPT; %s given: %s") \
  X(kInPlaceNeedsScript, "-i needs a SCRIPT") \
  X(kDiffAndInPlace, "--diff and -i cannot be used together") \
  X(kStandardInputInPlace, "- (standard input) cannot be converted in place; give an OUTPUT (- for standard output)") \
  X(kSqlNeedsScript, "--sql needs a SCRIPT") \
  /* What became of the window. */ \
  X(kNoSuchFile, "%s: no such file") \
  X(kIsAFolder, "%s: is a folder, not a script") \
  X(kOpeningTheWindow, "%s; opening the window") \
  X(kCannotOpenWindow, "cannot open the window: %s") \
  X(kNoDisplay, "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)") \
  X(kNoDisplayFor, "no display for QT_QPA_PLATFORM=%s") \
  X(kModuleNotFound, "%s not found in %s") \
  X(kModuleOfAnotherVersion, "%s is not this version's window module") \
  X(kQtMissing, "%s; Qt 6 is not installed: apt-get install libqt6widgets6 qt6-qpa-plugins") \
  X(kWindowProgramByHand, \
    "ibconv-window is not meant to be run by hand: ibconv starts it (run ibconv with no script to open the window)") \
  /* Lines that need a look: where, and what to do by hand, by FindingKind. */ \
  X(kFindingAt, "%s:%s: %s") \
  X(kWindowFindingAt, "line %s: %s") \
  X(kMoreFindings, "%s more lines need a look") \
  X(kFindingParenthesisBeforeKey, \
    "\"(\" before the clause: the line's first \"(\" got \"Foreign Key\"; put that \"(\" back and write " \
    "\"Foreign Key\" before the column list's \"(\"") \
  X(kFindingKeyWordsLost, \
    "name and column list on two lines: the words \"Foreign Key\" are gone; write \"Foreign Key\" before the " \
    "column list's \"(\"") \
  X(kFindingAddBeforeClause, "ADD before the clause: it now reads \"ADD Add Constraint\"; remove the first ADD") \
  X(kFindingClauseInCreateTable, \
    "clause inside CREATE TABLE: IB 5.11 takes \"Add Constraint\" only in ALTER TABLE; write \"Constraint NAME " \
    "Foreign Key (...)\" here") \
  X(kFindingClauseWithoutAdd, \
    "clause with no ADD: ALTER TABLE needs \"ADD\" or \"ADD CONSTRAINT NAME\" before \"Foreign Key\"") \
  X(kFindingSecondClause, \
    "two clauses on one line: only the first was converted; put the second on a line of its own") \
  X(kFindingEditInCommentOrString, \
    "edit inside a comment or a string: text that is not SQL was changed; put back what the script had") \
  X(kFindingRestrictInWord, "restrict inside a longer word: it was changed to \"No Action\"; put the word back") \
  X(kFindingRestrictLeft, "RESTRICT action left: IB 5.11 does not take it; write \"No Action\"") \
  X(kFindingNearMiss, \
    "near miss: \"foreign key\" is converted only with one blank between the words; write it so, or convert the " \
    "clause by hand") \
  X(kFindingShapeNotMended, \
    "a statement --sql cannot read: it is written as the line rule writes it; check its foreign keys by hand")

enum class Text {
#define IBCONV_MESSAGE_NAME(name, form) name,
  IBCONV_MESSAGES(IBCONV_MESSAGE_NAME)
#undef IBCONV_MESSAGE_NAME
};

/// The text of `message`, each %s in it filled by the next of `values`.
std::string TextOf(Text message, std::initializer_list<std::string_view> values = {});

/// How a text shows a file's name: as it is, for the window's boxes, which no
/// terminal reads, or quoted (NameForTerminal).
using NameShown = std::string (*)(std::string_view name);
std::string NameAsItIs(std::string_view name);

/// The text of `error`: its kind's message, with the reason in parentheses
/// where the message holds no place for it.
std::string FailureText(const ScriptError& error, NameShown shown = NameAsItIs);

/// The fixed text of `kind`: what is wrong and what to write by hand.
std::string_view FindingText(FindingKind kind);

}  // namespace ibconv

#endif  // IBCONV_APP_MESSAGE_TABLE_H_
