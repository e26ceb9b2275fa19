/*
 * Puts errors, save warnings and findings into the words of the message table. Kinds are turned
 * into table entries by their number, so the order of the enums and of the table must agree; the
 * assertions below check this in part. FailureText and Detail call each other when a failed backup
 * has a cause of its own. A NameShown is passed all the way down, so names inside a nested reason
 * are shown the same way as the script's.
 */
#include "app/failure_text.h"

#include "app/message_table.h"

namespace ibconv {
namespace {

// FailureText casts a kind straight to a Text. Three kinds are compared here, so one put in among
// them on one side alone stops the build.
static_assert(static_cast<int>(Text::kCannotOpen) == ScriptError::kCannotOpen &&
                  static_cast<int>(Text::kNotText) == ScriptError::kNotText &&
                  static_cast<int>(Text::kWriteFailed) == ScriptError::kWriteFailed,
              "each kind is the message of its place in the table");
// FindingText adds the kind to the first finding's text; this compares the distance to
// kShapeNotMended on both sides.
static_assert(static_cast<int>(Text::kFindingShapeNotMended) - static_cast<int>(Text::kFindingParenthesisBeforeKey) ==
                  static_cast<int>(FindingKind::kShapeNotMended),
              "one text for each finding, in its order");

// The message of a reason that names nothing but the system's reason, if that.
Text TextOfReason(ScriptError::Reason reason) {
  // Detail deals with kNone, kPlantedName and kBackupOf itself, as those need no text or a name to
  // fill in, and sends the other reasons here.
  switch (reason) {
    case ScriptError::Reason::kNoTemporaryBeside: return Text::kNoTemporaryBeside;
    case ScriptError::Reason::kNamesOpenDescriptor: return Text::kNamesOpenDescriptor;
    case ScriptError::Reason::kNotRegularFile: return Text::kNotRegularFile;
    case ScriptError::Reason::kAccessControlNotKept: return Text::kAccessControlNotKept;
    case ScriptError::Reason::kOwnerAndGroupNotKept: return Text::kOwnerAndGroupNotKept;
    case ScriptError::Reason::kReadableOnce: return Text::kReadableOnce;
    case ScriptError::Reason::kReservedDeviceName: return Text::kReservedDeviceName;
    case ScriptError::Reason::kRenameRefused: return Text::kRenameRefused;
    case ScriptError::Reason::kPlantedName: return Text::kPlantedName;
    case ScriptError::Reason::kBackupOf: return Text::kBackupOf;
    case ScriptError::Reason::kNone: break;
  }
  return Text::kUnexpectedError;
}

// What fills the message of `error`, or follows it: the NUL's offset, the
// program's reason, or the system's; empty for none.
std::string Detail(const ScriptError& error, NameShown shown) {
  // Comes before the reasons: for this kind the offset is the detail, whatever reason is set.
  if (error.kind() == ScriptError::kNotText) return std::to_string(error.offset());
  switch (error.reason()) {
    case ScriptError::Reason::kNone:
      return error.system_reason();
    case ScriptError::Reason::kPlantedName:
      return TextOf(Text::kPlantedName, {shown(error.reason_name())});
    case ScriptError::Reason::kBackupOf: {
      // A copy that failed says why in its own reason, or, having none, in its whole message.
      std::string because = error.system_reason();
      // The cause's own detail is preferred, since its full message would name a path again; that
      // message is used only when the detail is empty. Without a cause the system's reason stands.
      if (const ScriptError* cause = error.cause()) {
        because = Detail(*cause, shown);
        if (because.empty()) because = FailureText(*cause, shown);
      }
      return TextOf(Text::kBackupOf, {shown(error.reason_name()), because});
    }
    default:
      return TextOf(TextOfReason(error.reason()), {error.system_reason()});
  }
}

}  // namespace

std::string NameAsItIs(std::string_view name) { return std::string(name); }

std::string FailureText(const ScriptError& error, NameShown shown) {
  const auto text = static_cast<Text>(error.kind());
  const std::string detail = Detail(error, shown);
  // These two messages have a place for the detail in their own wording. The others get it at the
  // end, in parentheses, and nothing when it is empty.
  const bool takes_detail = text == Text::kNotText || text == Text::kNotInPlace;
  std::string message = TextOf(text, {shown(error.path()), detail});
  if (!detail.empty() && !takes_detail) message += " (" + detail + ")";
  return message;
}

std::string SaveWarningText(const SaveWarning& warning, NameShown shown) {
  switch (warning.kind) {
    case SaveWarning::kAttributeNotKept:
      return TextOf(Text::kAttributeNotKept, {shown(warning.path), shown(warning.attribute), warning.system_reason});
    case SaveWarning::kTemporaryLeft:
      return TextOf(Text::kTemporaryLeft, {shown(warning.path), warning.system_reason});
    case SaveWarning::kSetIdDropped:
      return TextOf(Text::kSetIdDropped, {shown(warning.path)});
  }
  // Reached only by a value that is none of the kinds above.
  return TextOf(Text::kUnexpectedError);
}

std::string_view FindingText(FindingKind kind) {
  return FormOf(static_cast<Text>(static_cast<int>(Text::kFindingParenthesisBeforeKey) + static_cast<int>(kind)));
}

}  // namespace ibconv
