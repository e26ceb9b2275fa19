// A real SQL engine as the judge of a script: Firebird 3.0, a descendant of
// IB, whose isql-fb runs the script on the embedded engine (no server, no
// network) in a database made for it, and whose system tables then say which
// foreign keys the script left. Only system headers: a test of any layer can
// use it.
//
// Found out on Debian 12 (firebird3.0-utils, firebird3.0-server-core):
// - A database named by a bare path goes to the first of the providers
//   Remote, Engine12, Loopback that takes it: Engine12, the embedded engine,
//   when firebird3.0-server-core is installed; without it, Loopback tries a
//   server on localhost. So every run here checks that it is embedded.
// - The engine's lock files go to /tmp/firebird unless FIREBIRD_LOCK says
//   otherwise; made there by root (mode 0770), they shut every other user
//   out. Each run here has a lock folder of its own.
// - isql counts each CR of a CR LF as a line of its own and names a statement
//   "At line" or "After line" as it likes, so that line is dropped; where a
//   statement failed is worked out from isql's echo of the lines it read
//   instead (below).
#ifndef IBCONV_TESTS_SQL_ENGINE_H_
#define IBCONV_TESTS_SQL_ENGINE_H_

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#ifndef IBCONV_ISQL_FB
#define IBCONV_ISQL_FB "isql-fb"
#endif

namespace ibconv::engine {

/// One foreign key as the engine's system tables hold it.
struct ForeignKey {
  std::string name;  // as given, or the engine's own (INTEG_n)
  std::string table;
  std::vector<std::string> columns;
  std::string referenced_table;
  std::vector<std::string> referenced_columns;
  std::string update_rule;  // RESTRICT (no action given), NO ACTION, CASCADE, SET NULL, SET DEFAULT
  std::string delete_rule;
  bool operator==(const ForeignKey&) const = default;
  bool operator<(const ForeignKey& other) const {
    return std::tie(table, name) < std::tie(other.table, other.name);
  }
};

inline std::ostream& operator<<(std::ostream& out, const ForeignKey& key) {
  auto list = [&out](const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < names.size(); ++i) out << (i ? ", " : "") << names[i];
  };
  out << key.table << " " << key.name << " (";
  list(key.columns);
  out << ") -> " << key.referenced_table << " (";
  list(key.referenced_columns);
  return out << ") update " << key.update_rule << ", delete " << key.delete_rule;
}

/// The statement the engine refused, which ended the run.
struct Rejection {
  std::string message;     // isql's text, "Statement failed, SQLSTATE = ..." and the engine's lines
  std::size_t first_line = 0;  // the statement's lines in the script, counted from 1
  std::size_t last_line = 0;
  // The line of the token the engine names ("Token unknown - line 2, column 5"
  // counts from the statement's first line); 0 when it names none.
  std::size_t error_line = 0;
};

/// What running a script in a fresh database came to.
struct EngineRun {
  // Why the engine could not judge the script (not installed, not embedded,
  // no database made...); when set, nothing else holds.
  std::string trouble;
  std::optional<Rejection> rejection;  // unset: every statement ran
  // The keys the database holds where the run stopped, ordered by table and name.
  std::vector<ForeignKey> keys;
};

inline std::ostream& operator<<(std::ostream& out, const EngineRun& run) {
  if (!run.trouble.empty()) return out << "engine trouble: " << run.trouble;
  if (run.rejection) {
    out << "rejected, lines " << run.rejection->first_line << "-" << run.rejection->last_line << " (error on line "
        << run.rejection->error_line << "):\n" << run.rejection->message << "\n";
  } else {
    out << "accepted\n";
  }
  for (const ForeignKey& key : run.keys) out << "  " << key << "\n";
  return out;
}

struct EngineOptions {
  // When set (the test runs as root), isql runs as this user and group.
  std::optional<uid_t> user;
  int seconds_per_run = 60;  // each isql run; one that takes longer is ended
  std::string isql = IBCONV_ISQL_FB;  // a name is looked for in PATH
};

namespace detail {

struct ProcessResult {
  std::string trouble;  // could not be started, or ended for taking too long
  int status = -1;      // exit status, or 128 + signal
  std::string output;   // standard output and standard error, as they came
};

inline std::string ErrnoText(int error) { return std::strerror(error); }

/// Runs `argv` with `environment` added, standard input at /dev/null, both
/// output streams into one pipe, ended after `seconds`.
inline ProcessResult RunProcess(const std::vector<std::string>& argv,
                                const std::vector<std::pair<std::string, std::string>>& environment,
                                std::optional<uid_t> user, int seconds) {
  ProcessResult result;
  int out_pipe[2];
  int exec_pipe[2];  // carries errno from a failed exec; closed by a good one
  if (::pipe(out_pipe) != 0 || ::pipe2(exec_pipe, O_CLOEXEC) != 0) {
    result.trouble = "pipe: " + ErrnoText(errno);
    return result;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    result.trouble = "fork: " + ErrnoText(errno);
    return result;
  }
  if (child == 0) {
    const int input = ::open("/dev/null", O_RDONLY);
    ::dup2(input, 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(out_pipe[1], 2);
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    ::close(exec_pipe[0]);
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    int error = 0;
    if (user && (::setgroups(0, nullptr) != 0 || ::setgid(*user) != 0 || ::setuid(*user) != 0)) {
      error = errno;
    } else {
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      error = errno;
    }
    (void)!::write(exec_pipe[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(exec_pipe[1]);
  timespec start;
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  bool ended_for_time = false;
  char chunk[4096];
  for (;;) {
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long spent_ms = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    const long left_ms = seconds * 1000L - spent_ms;
    if (left_ms <= 0) {
      ::kill(child, SIGKILL);
      ended_for_time = true;
      break;
    }
    pollfd wait_for = {out_pipe[0], POLLIN, 0};
    const int ready = ::poll(&wait_for, 1, static_cast<int>(left_ms));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t got = ::read(out_pipe[0], chunk, sizeof chunk);
    if (got <= 0) break;
    result.output.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(out_pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  int exec_error = 0;
  const bool exec_failed = ::read(exec_pipe[0], &exec_error, sizeof exec_error) == sizeof exec_error;
  ::close(exec_pipe[0]);
  if (exec_failed) {
    result.trouble = "cannot run " + argv[0] + " (" + ErrnoText(exec_error) + ")";
  } else if (ended_for_time) {
    result.trouble = argv[0] + " did not finish within " + std::to_string(seconds) + " s";
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

/// The lines of `text` without their line ends (CR LF, LF or CR, as an
/// editor counts them).
inline std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

inline bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

inline std::string TrimRight(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

/// One statement of a script as isql splits it: up to the terminator in
/// force, outside comments and quotes; `SET TERM x` changes the terminator.
struct Piece {
  std::size_t first_line = 0;  // of its first token
  std::size_t last_line = 0;   // of its terminator
  bool sets_terminator = false;
};

inline std::vector<Piece> SplitStatements(std::string_view script) {
  std::vector<Piece> pieces;
  std::string terminator = ";";
  std::size_t line = 1;
  std::size_t i = 0;
  auto at_line_end = [&](std::size_t at) { return script[at] == '\n' || script[at] == '\r'; };
  auto step = [&] {  // past one byte, counting CR LF as one line end
    if (script[i] == '\r' && i + 1 < script.size() && script[i + 1] == '\n') ++i;
    if (at_line_end(i)) ++line;
    ++i;
  };
  for (;;) {
    // Blanks and comments before the statement's first token.
    while (i < script.size()) {
      if (std::isspace(static_cast<unsigned char>(script[i]))) {
        step();
      } else if (script.substr(i, 2) == "/*") {
        i += 2;
        while (i < script.size() && script.substr(i, 2) != "*/") step();
        i = std::min(i + 2, script.size());
      } else if (script.substr(i, 2) == "--") {
        while (i < script.size() && !at_line_end(i)) ++i;
      } else {
        break;
      }
    }
    if (i >= script.size()) break;
    Piece piece;
    piece.first_line = line;
    const std::size_t start = i;
    char quote = 0;
    while (i < script.size()) {
      if (quote) {
        if (script[i] == quote) quote = 0;
        step();
      } else if (script[i] == '\'' || script[i] == '"') {
        quote = script[i];
        ++i;
      } else if (script.substr(i, 2) == "/*") {
        i += 2;
        while (i < script.size() && script.substr(i, 2) != "*/") step();
        i = std::min(i + 2, script.size());
      } else if (script.substr(i, 2) == "--") {
        while (i < script.size() && !at_line_end(i)) ++i;
      } else if (script.substr(i, terminator.size()) == terminator) {
        break;
      } else {
        step();
      }
    }
    if (i >= script.size()) break;  // no terminator: isql runs nothing of it
    piece.last_line = line;
    const std::string_view text = script.substr(start, i - start);
    i += terminator.size();  // the command ends with the terminator in force before it
    // "SET TERM ^" (any case, any blanks) makes "^" the terminator.
    std::size_t at = 0;
    auto next_word = [&text, &at] {
      while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
      const std::size_t from = at;
      while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
      return std::string(text.substr(from, at - from));
    };
    auto upper = [](std::string word) {
      for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return word;
    };
    if (upper(next_word()) == "SET" && upper(next_word()) == "TERM") {
      const std::string new_terminator = next_word();
      if (!new_terminator.empty()) {
        terminator = new_terminator;
        piece.sets_terminator = true;
      }
    }
    pieces.push_back(piece);
  }
  return pieces;
}


/// The lines isql read of `script` and what it said, from a run with echo
/// (-e) and statistics (SET STATS ON): each line it reads is echoed before
/// the statements that end on it run, and each statement that runs prints its
/// statistics, so the last line echoed is where the failing statement ends,
/// and the statistics since tell which of the statements ending there failed.
inline Rejection ReadRejection(std::string_view script, const std::vector<std::string>& output, int status) {
  const std::vector<std::string> script_lines = SplitLines(script);
  std::size_t read = 0;         // script lines echoed
  std::size_t ran_on_line = 0;  // statements run since the last line echoed
  std::vector<std::string> error;
  std::vector<std::string> other;
  std::size_t i = 0;
  while (i < output.size() && !StartsWith(output[i], "input '")) ++i;  // the wrapper's own lines
  for (++i; i < output.size(); ++i) {
    const std::string& line = output[i];
    if (!error.empty()) {
      error.push_back(line);
    } else if (StartsWith(line, "Statement failed, SQLSTATE")) {
      error.push_back(line);
    } else if (read < script_lines.size() && line == script_lines[read]) {
      ++read;
      ran_on_line = 0;
    } else if (StartsWith(line, "Current memory = ")) {
      ++ran_on_line;
      while (i + 1 < output.size() && !StartsWith(output[i], "Fetches = ")) ++i;
    } else {
      other.push_back(line);
    }
  }
  // isql's own "At line N in file ..." is dropped (see the top of this file).
  while (!error.empty() && (error.back().empty() || ((StartsWith(error.back(), "At line ") ||
                                                       StartsWith(error.back(), "After line ")) &&
                                                      error.back().find(" in file ") != std::string::npos))) {
    error.pop_back();
  }
  if (error.empty()) {
    other.push_back("(isql-fb exit status " + std::to_string(status) + ")");
    error = other;
  }
  Rejection rejection;
  for (std::size_t e = 0; e < error.size(); ++e) rejection.message += (e ? "\n" : "") + error[e];
  rejection.first_line = rejection.last_line = read;
  std::size_t seen = 0;
  for (const Piece& piece : SplitStatements(script)) {
    if (piece.sets_terminator || piece.last_line != read) continue;
    if (seen++ == ran_on_line) {
      rejection.first_line = piece.first_line;
      break;
    }
  }
  const std::size_t at = rejection.message.find("- line ");
  if (at != std::string::npos) {
    const std::size_t line_in_statement = std::strtoul(rejection.message.c_str() + at + 7, nullptr, 10);
    if (line_in_statement > 0) rejection.error_line = rejection.first_line + line_in_statement - 1;
  }
  return rejection;
}

/// The keys of the readback query's rows: "K|name|table|referenced table|
/// update rule|delete rule", then "C|name|position|column" for the key's
/// columns and "R|..." for the referenced ones.
inline std::vector<ForeignKey> ReadKeys(const std::vector<std::string>& output) {
  std::vector<ForeignKey> keys;
  std::vector<std::tuple<std::string, int, std::string, bool>> columns;  // key, position, column, referenced
  for (const std::string& line : output) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t bar; (bar = line.find('|', from)) != std::string::npos; from = bar + 1) {
      fields.push_back(line.substr(from, bar - from));
    }
    fields.push_back(line.substr(from));
    if (fields[0] == "K" && fields.size() == 6) {
      ForeignKey key;
      key.name = fields[1];
      key.table = fields[2];
      key.referenced_table = fields[3];
      key.update_rule = fields[4];
      key.delete_rule = fields[5];
      keys.push_back(key);
    } else if ((fields[0] == "C" || fields[0] == "R") && fields.size() == 4) {
      columns.emplace_back(fields[1], std::atoi(fields[2].c_str()), fields[3], fields[0] == "R");
    }
  }
  std::sort(columns.begin(), columns.end());
  for (const auto& [name, position, column, referenced] : columns) {
    for (ForeignKey& key : keys) {
      if (key.name == name) (referenced ? key.referenced_columns : key.columns).push_back(column);
    }
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

inline bool WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

/// SQL's quoting of a path: 'it''s'.
inline std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

inline std::vector<std::string> TrimmedLines(const std::string& output) {
  std::vector<std::string> lines = SplitLines(output);
  for (std::string& line : lines) line = TrimRight(line);
  return lines;
}

/// A fresh folder for one run, removed with its content.
class RunFolder {
 public:
  RunFolder() {
    std::string pattern = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    pattern += "/ibconv-engine-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~RunFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline constexpr std::string_view kKeysQuery =
    "set heading off;\n"
    "select 'K|' || trim(fk.rdb$constraint_name) || '|' || trim(fk.rdb$relation_name) || '|'\n"
    "    || trim(uq.rdb$relation_name) || '|' || trim(ref.rdb$update_rule) || '|' || trim(ref.rdb$delete_rule)\n"
    "  from rdb$relation_constraints fk\n"
    "  join rdb$ref_constraints ref on ref.rdb$constraint_name = fk.rdb$constraint_name\n"
    "  join rdb$relation_constraints uq on uq.rdb$constraint_name = ref.rdb$const_name_uq\n"
    "  where fk.rdb$constraint_type = 'FOREIGN KEY';\n"
    "select 'C|' || trim(fk.rdb$constraint_name) || '|' || seg.rdb$field_position || '|' || trim(seg.rdb$field_name)\n"
    "  from rdb$relation_constraints fk\n"
    "  join rdb$index_segments seg on seg.rdb$index_name = fk.rdb$index_name\n"
    "  where fk.rdb$constraint_type = 'FOREIGN KEY';\n"
    "select 'R|' || trim(fk.rdb$constraint_name) || '|' || seg.rdb$field_position || '|' || trim(seg.rdb$field_name)\n"
    "  from rdb$relation_constraints fk\n"
    "  join rdb$ref_constraints ref on ref.rdb$constraint_name = fk.rdb$constraint_name\n"
    "  join rdb$relation_constraints uq on uq.rdb$constraint_name = ref.rdb$const_name_uq\n"
    "  join rdb$index_segments seg on seg.rdb$index_name = uq.rdb$index_name\n"
    "  where fk.rdb$constraint_type = 'FOREIGN KEY';\n";

inline constexpr std::string_view kInstallHint =
    "\n(the engine is Debian's firebird3.0-utils, for isql-fb, and firebird3.0-server-core, the embedded "
    "engine: scripts/install-deps.sh test installs them)";

}  // namespace detail

/// Makes a database (dialect 3, as isql makes it) in a fresh temporary
/// folder, runs `script` in it through isql-fb on the embedded engine as isql
/// runs a file (statement by statement, SET TERM, stopping at the first error),
/// and reads back its foreign keys. The refused statement is found from what
/// isql echoes, so a script that turns isql's echo or statistics off, or
/// prints rows of its own, may be placed wrongly; DDL scripts do neither.
inline EngineRun RunInFreshDatabase(std::string_view script, const EngineOptions& options = {}) {
  using namespace detail;
  EngineRun run;
  RunFolder folder;
  if (folder.path().empty()) {
    run.trouble = "cannot make a temporary folder: " + ErrnoText(errno);
    return run;
  }
  const std::string database = folder / "judged.fdb";
  const std::string lock = folder / "lock";
  ::mkdir(lock.c_str(), 0700);
  const bool written =
      WriteFile(folder / "script.sql", script) &&
      WriteFile(folder / "create.sql",
                "create database " + Quoted(database) + ";\n"
                "set heading off;\n"
                "select iif(mon$remote_protocol is null, 'embedded', 'through ' || mon$remote_protocol)\n"
                "  from mon$attachments where mon$attachment_id = current_connection;\n") &&
      WriteFile(folder / "run.sql", "set stats on;\ninput " + Quoted(folder / "script.sql") + ";\n") &&
      WriteFile(folder / "keys.sql", kKeysQuery);
  if (!written) {
    run.trouble = "cannot write the run's files in " + folder.path();
    return run;
  }
  if (options.user) {
    for (const std::string& name : {std::string(), std::string("/lock"), std::string("/script.sql"),
                                    std::string("/create.sql"), std::string("/run.sql"), std::string("/keys.sql")}) {
      if (::chown((folder.path() + name).c_str(), *options.user, *options.user) != 0) {
        run.trouble = "chown " + folder.path() + name + ": " + ErrnoText(errno);
        return run;
      }
    }
  }
  const std::vector<std::pair<std::string, std::string>> environment = {
      {"FIREBIRD_LOCK", lock}, {"FIREBIRD_TMP", folder.path()}};
  auto isql = [&](const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {options.isql};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProcess(argv, environment, options.user, options.seconds_per_run);
  };

  const ProcessResult created = isql({"-q", "-b", "-i", folder / "create.sql"});
  const std::vector<std::string> created_lines = TrimmedLines(created.output);
  if (!created.trouble.empty()) {
    run.trouble = created.trouble + std::string(kInstallHint);
    return run;
  }
  if (created.status != 0) {
    run.trouble = "isql-fb could not make a database (exit status " + std::to_string(created.status) +
                  "):\n" + TrimRight(created.output) + std::string(kInstallHint);
    return run;
  }
  if (std::find(created_lines.begin(), created_lines.end(), "embedded") == created_lines.end()) {
    run.trouble = "the database was not reached on the embedded engine:\n" + TrimRight(created.output) +
                  std::string(kInstallHint);
    return run;
  }

  const ProcessResult ran = isql({"-q", "-b", "-e", "-m", "-i", folder / "run.sql", database});
  if (!ran.trouble.empty()) {
    run.trouble = ran.trouble;
    return run;
  }
  const std::vector<std::string> ran_lines = SplitLines(ran.output);
  const bool failed = ran.status != 0 || std::any_of(ran_lines.begin(), ran_lines.end(), [](const std::string& line) {
                        return StartsWith(line, "Statement failed, SQLSTATE");
                      });
  if (failed) run.rejection = ReadRejection(script, ran_lines, ran.status);

  const ProcessResult keys = isql({"-q", "-b", "-i", folder / "keys.sql", database});
  if (!keys.trouble.empty() || keys.status != 0) {
    run.trouble = "reading the keys back failed: " + keys.trouble + "\n" + keys.output;
    return run;
  }
  run.keys = ReadKeys(TrimmedLines(keys.output));
  return run;
}

}  // namespace ibconv::engine

#endif  // IBCONV_TESTS_SQL_ENGINE_H_
