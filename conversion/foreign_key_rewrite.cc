#include "conversion/foreign_key_rewrite.h"

namespace ibconv {

const NoCaseNeedle& ForeignKeyNeedle() {
  static const NoCaseNeedle kKey(ForeignKeyText);
  return kKey;
}

bool RewriteKeyLine(std::string& line) {
  static const NoCaseNeedle kOpenParenthesis("(");
  const std::size_t key = ForeignKeyNeedle().FindIn(line);
  if (key != std::string::npos) {
    // "Foreign Key (" is what the rewrite itself makes of "foreign key NAME
    // (": a line holding it first is kept, so a second run changes nothing.
    const std::size_t next = line.find_first_not_of(" \t", key + ForeignKeyText.size());
    if (next != std::string::npos && line[next] == '(') return false;
    line.replace(key, ForeignKeyText.size(), "Add Constraint ");
  }
  return ReplaceFirstNoCase(line, kOpenParenthesis, " Foreign Key (") || key != std::string::npos;
}

int RewriteLineAfterKey(std::string& line) {
  static const NoCaseNeedle kRestrict("restrict");
  if (!ReplaceFirstNoCase(line, kRestrict, "No Action")) return 0;
  return ReplaceFirstNoCase(line, kRestrict, "No Action") ? 2 : 1;  // the second, if there is one
}

LineEdit RewriteLine(std::string& line, bool follows_key) {
  LineEdit edit;
  if (follows_key) edit.restricts = RewriteLineAfterKey(line);
  edit.holds_key = ForeignKeyNeedle().FindIn(line) != std::string::npos;
  if (edit.holds_key) edit.key_rewritten = RewriteKeyLine(line);
  return edit;
}

}  // namespace ibconv
