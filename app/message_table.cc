/*
 * Turns message numbers, failures and findings into text by indexing one array of forms.
 * FailureText picks the form by the error's kind, has Detail work out the reason and lets TextOf
 * fill both in; FindingText returns its form unfilled. The casts between enums rest on equal
 * orders, which the static asserts check at chosen points, so an entry added to one side needs its
 * partner at the same place on the other.
 */
#include "app/message_table.h"

namespace ibconv {
namespace {

constexpr std::string_view kForms[] = {
#define IBCONV_MESSAGE_FORM(name, form) form,
    IBCONV_MESSAGES(IBCONV_MESSAGE_FORM)
#undef IBCONV_MESSAGE_FORM
};
static_assert(static_cast<int>(Text::kCannotOpen) == ScriptError::kCannotOpen &&
                  static_cast<int>(Text::kNotText) == ScriptError::kNotText &&
                  static_cast<int>(Text::kWriteFailed) == ScriptError::kWriteFailed,
              "each kind is the message of its place in the table");
static_assert(static_cast<int>(Text::kFindingShapeNotMended) - static_cast<int>(Text::kFindingParenthesisBeforeKey) ==
                  static_cast<int>(FindingKind::kShapeNotMended),
              "one text for each finding, in its order");
// Counted from 0, kNoTemporaryBeside is entry 8 and kBackupOf entry 17, so kBackupOf must be
// reason 17 - 8 + 1 = 10.
static_assert(static_cast<int>(Text::kBackupOf) - static_cast<int>(Text::kNoTemporaryBeside) + 1 ==
                  static_cast<int>(ScriptError::Reason::kBackupOf),
              "one text for each reason but kNone, in its order");

std::string_view FormOf(Text message) { return kForms[static_cast<std::size_t>(message)]; }

// What fills the message of `error`, or follows it: the NUL's offset, the
// program's reason, or the system's; empty for none.
std::string Detail(const ScriptError& error, NameShown shown) {
  if (error.kind() == ScriptError::kNotText) return std::to_string(error.offset());
  switch (error.reason()) {
    case ScriptError::Reason::kNone:
      return error.system_reason();
    case ScriptError::Reason::kPlantedName:
      return TextOf(Text::kPlantedName, {shown(error.reason_name())});
    case ScriptError::Reason::kBackupOf: {
      // A copy that failed says why in its own reason, or, having none, in its whole message.
      std::string because = error.system_reason();
      // The cause's reason alone is preferred, as its whole message would name a file again.
      if (const ScriptError* cause = error.cause()) {
        because = Detail(*cause, shown);
        if (because.empty()) because = FailureText(*cause, shown);
      }
      return TextOf(Text::kBackupOf, {shown(error.reason_name()), because});
    }
    default: {
      // Reasons count from 1 here, kNone being handled above, hence the - 1.
      const int text = static_cast<int>(Text::kNoTemporaryBeside) + static_cast<int>(error.reason()) - 1;
      return TextOf(static_cast<Text>(text), {error.system_reason()});
    }
  }
}

}  // namespace

std::string TextOf(Text message, std::initializer_list<std::string_view> values) {
  const std::string_view form = FormOf(message);
  const std::string_view* value = values.begin();
  std::string text;
  for (std::size_t at = 0; at < form.size(); ++at) {
    if (form[at] == '%' && at + 1 < form.size() && form[at + 1] == 's') {
      // A place with no value left becomes empty, and spare values are dropped; FailureText relies
      // on that when it passes a detail to a form without a place for it.
      if (value != values.end()) text += *value++;
      ++at;
    } else {
      text += form[at];
    }
  }
  return text;
}

std::string NameAsItIs(std::string_view name) { return std::string(name); }

std::string FailureText(const ScriptError& error, NameShown shown) {
  const auto text = static_cast<Text>(error.kind());
  const std::string detail = Detail(error, shown);
  // These two forms hold the detail themselves, so the parentheses would say it twice.
  const bool takes_detail = text == Text::kNotText || text == Text::kNotInPlace;
  std::string message = TextOf(text, {shown(error.path()), detail});
  if (!detail.empty() && !takes_detail) message += " (" + detail + ")";
  return message;
}

std::string_view FindingText(FindingKind kind) {
  return FormOf(static_cast<Text>(static_cast<int>(Text::kFindingParenthesisBeforeKey) + static_cast<int>(kind)));
}

}  // namespace ibconv
