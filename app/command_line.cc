/*
 * Turns the arguments into a LaunchPlan in two stages. PlanLaunch first reads them from left to
 * right, telling options from names, and stops early for help, version or an unknown option. It
 * then weighs the modes and the number of names against each other, and asks the file system only
 * when neither --diff nor in-place conversion was chosen and the names are acceptable. Refusals
 * are built by Refused, which adds the short usage unless given another text. BackupPathFor works
 * apart from this, on one script and the suffix a plan carries.
 */
#include "app/command_line.h"

#include <algorithm>
#include <string_view>

#include "app/message_table.h"
#include "app/messages.h"

namespace ibconv {
namespace {

// Spellings of one option share a value, so the switch in PlanLaunch needs one case for each
// option.
enum class Option { kHelp, kVersion, kDiff, kInPlace, kSql };

struct Spelling {
  std::string_view text;
  Option option;
};

// Compared with the whole argument, so an option with a suffix glued on, such as -i.orig, is not
// found here and is taken apart in PlanLaunch.
constexpr Spelling kOptions[] = {
    {"-h", Option::kHelp},         {"--help", Option::kHelp},   {"-V", Option::kVersion},
    {"--version", Option::kVersion}, {"--diff", Option::kDiff}, {"-i", Option::kInPlace},
    {"--in-place", Option::kInPlace}, {"--sql", Option::kSql},
#ifdef _WIN32
    {"/?", Option::kHelp},  // as Windows' own programs take it
#endif
};

// A refusal saying `said`, then `after`: the short usage where it helps.
LaunchPlan Refused(std::string_view said, const std::string& after = ShortUsageText()) {
  // A fresh plan: names, rule and suffix gathered before the refusal are not carried over.
  LaunchPlan plan;
  plan.action = LaunchPlan::Action::kRefuse;
  plan.refusal = MessageLine(said) + after;
  return plan;
}

// `shown` decides the quoting: NameForTerminal for a message, NameForCommandLine for a command to
// type. A space goes in only after earlier text, so a.sql and b.sql give "a.sql b.sql".
std::string Joined(const std::vector<std::string>& names, NameShown shown) {
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += ' ';
    joined += shown(name);
  }
  return joined;
}

// `names` converted each in place, as a command line to type.
std::string ConvertEachCommand(const std::vector<std::string>& names) {
  // A lone "-" does not count, as PlanLaunch takes it for a name without "--" before it.
  const bool dash_leads = std::any_of(names.begin(), names.end(), [](const std::string& name) {
    return name.size() > 1 && name[0] == '-';
  });
  return (dash_leads ? "ibconv -i -- " : "ibconv -i ") + Joined(names, NameForCommandLine);
}

}  // namespace

LaunchPlan PlanLaunch(const std::vector<std::string>& arguments, FileSystem& files) {
  bool diff = false;
  bool in_place = false;
  bool options_ended = false;
  std::vector<std::string> names;
  LaunchPlan plan;
  for (const std::string& argument : arguments) {
    // Only the first "--" is dropped; a later one is a name, so `a.sql -- --` names a.sql and
    // "--".
    if (!options_ended && argument == "--") {
      options_ended = true;
      continue;
    }
    const auto spelled = std::find_if(std::begin(kOptions), std::end(kOptions),
                                      [&argument](const Spelling& spelling) { return spelling.text == argument; });
    // The table is searched before the dash is looked at because /? is an option on Windows
    // without starting with one. An empty argument and "-" are shorter than two characters and so
    // are names.
    if (options_ended || (spelled == std::end(kOptions) && (argument.size() < 2 || argument[0] != '-'))) {
      names.push_back(argument);
      continue;
    }
    if (spelled == std::end(kOptions)) {
      // The suffix is part of the option, as sed takes it.
      if (!argument.starts_with("-i") && !argument.starts_with("--in-place=")) {
        return Refused(TextOf(Text::kUnknownOption, {NameForTerminal(argument)}));
      }
      in_place = true;
      // Cuts off "-i" (2 characters) or "--in-place=" (11): -i.orig leaves ".orig" and --in-place=
      // leaves an empty suffix, which keeps no backup.
      plan.backup_suffix = argument.substr(argument[1] == 'i' ? 2 : 11);
      continue;
    }
    switch (spelled->option) {
      // Returns inside the loop, so later arguments are not read, not even an unknown option. The
      // plan's names stay empty, as they are filled in only after the loop.
      case Option::kHelp: plan.action = LaunchPlan::Action::kShowHelp; return plan;
      case Option::kVersion: plan.action = LaunchPlan::Action::kShowVersion; return plan;
      case Option::kDiff: diff = true; break;
      case Option::kInPlace: in_place = true; break;
      case Option::kSql: plan.rule = LineRule::kSql; break;
    }
  }
  plan.names = names;

  // A "-" given after "--" counts as well: "--" does not turn it into a file's name.
  const bool standard_input = std::find(names.begin(), names.end(), kStandardStream) != names.end();
  // Checked before the names are counted, so `-i --diff` is told of the clash and not of a missing
  // script.
  if (diff && in_place) return Refused(TextOf(Text::kDiffAndInPlace));
  if (diff) {
    if (names.empty()) return Refused(TextOf(Text::kDiffNeedsScript));
    if (names.size() > 1) {
      return Refused(TextOf(Text::kDiffTakesOneScript, {std::to_string(names.size()), Joined(names, NameForTerminal)}));
    }
    // The script's kind is not looked up: a missing one is still planned as a diff.
    plan.action = LaunchPlan::Action::kDiff;
    return plan;
  }
  if (in_place) {
    if (names.empty()) return Refused(TextOf(Text::kInPlaceNeedsScript));
    if (standard_input) return Refused(TextOf(Text::kStandardInputInPlace), "");
    plan.action = LaunchPlan::Action::kConvertEach;
    return plan;
  }
  // --sql asks for a script's conversion: with none it has nothing to mend.
  if (names.empty()) return plan.rule == LineRule::kSql ? Refused(TextOf(Text::kSqlNeedsScript)) : plan;
  // `ibconv *.sql` would write the first script's conversion over the second.
  if (names.size() > 2) {
    return Refused(TextOf(Text::kTooManyArguments, {std::to_string(names.size())}),
                   MessageLine(TextOf(Text::kConvertEachInstead, {ConvertEachCommand(names)})));
  }
  // One name means converting it onto itself, which a stream cannot do. `- -` has two names and
  // passes.
  if (names.size() == 1 && names[0] == kStandardStream) return Refused(TextOf(Text::kStandardInputInPlace), "");
  // Only the first name is looked up; the output may be missing or exist already.
  plan.first_kind = files.KindOfPath(names[0]);
  // A run on standard input or output is a pipe's: it never opens the window.
  if (plan.first_kind == PathKind::kFile || names[0] == kStandardStream || names.back() == kStandardStream) {
    // Otherwise the action stays kOpenWindow, the default, with the names and first_kind kept for
    // the window.
    plan.action = LaunchPlan::Action::kConvert;
  }
  return plan;
}

std::string BackupPathFor(const std::string& script, const std::string& suffix) {
  // "*" alone would give the script's own path as its backup.
  if (suffix.empty() || suffix == "*") return {};
  // Added to the whole path, so the backup lands in the script's folder.
  if (suffix.find('*') == std::string::npos) return script + suffix;
#ifdef _WIN32
  // The colon ends a drive, so the base name of C:a.sql is a.sql.
  const std::size_t slash = script.find_last_of("/\\:");
#else
  const std::size_t slash = script.find_last_of('/');
#endif
  // For dir/a.sql the slash is at 3, so the base name starts at 4; without a slash it is the whole
  // path.
  const std::size_t base_at = slash == std::string::npos ? 0 : slash + 1;
  const std::string base = script.substr(base_at);
  std::string backup = script.substr(0, base_at);
  for (const char c : suffix) {
    if (c == '*') {
      backup += base;
    } else {
      backup += c;
    }
  }
  return backup;
}

std::string ShortUsageText() {
  return "Usage: ibconv [OPTION]... SCRIPT [OUTPUT]\n"
         "Try 'ibconv --help' for more information.\n";
}

std::string UsageText() {
  return "usage: ibconv SCRIPT [OUTPUT]\n"
         "       ibconv -i[SUFFIX] SCRIPT...\n"
         "       ibconv --diff SCRIPT\n"
         "       ibconv --sql SCRIPT [OUTPUT]\n"
         "       ibconv            (opens the window)\n"
         "Converts an IB 4 database-definition script for IB 5.11: foreign-key\n"
         "clauses become 'Add Constraint  NAME  Foreign Key (...)', and 'restrict'\n"
         "on the line after one becomes 'No Action'. Every line of the output\n"
         "ends in CR LF. With no OUTPUT the script is replaced by its conversion.\n"
         "Lines already in the IB 5.11 form are kept as they are. A SCRIPT of -\n"
         "is standard input, an OUTPUT of - standard output.\n"
         "  -i[SUFFIX], --in-place[=SUFFIX]\n"
         "                  convert each SCRIPT in place; a script that fails is\n"
         "                  said and the others are still converted. A SUFFIX\n"
         "                  keeps each original, as SCRIPT plus SUFFIX (-i.orig),\n"
         "                  or with '*' standing for its name (-i'bak/*', into\n"
         "                  an existing folder beside it); a script whose\n"
         "                  original cannot be kept is not converted\n"
         "      --diff      write nothing: print a unified diff of the lines the\n"
         "                  conversion would change and a summary line (line\n"
         "                  ends are only counted)\n"
         "      --sql       mend the SQL where the line rule is wrong (ibconv(1))\n"
#ifdef _WIN32
         "  -h, --help, /?  print this help\n"
#else
         "  -h, --help      print this help\n"
#endif
         "  -V, --version   print the version\n"
         "  --              end the options: what follows is a name, even\n"
         "                  --diff (./--diff names that file too)\n"
         "Exit status: 0 converted, 1 failed, 2 nothing to convert or a usage\n"
         "error. --diff: 0 nothing would change, 1 something would, 2 trouble.\n";
}

}  // namespace ibconv
