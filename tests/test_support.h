// Helpers shared by the conversion tests.
#ifndef IBCONV_TESTS_TEST_SUPPORT_H_
#define IBCONV_TESTS_TEST_SUPPORT_H_

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/byte_stream.h"
#include "conversion/foreign_key_rewrite.h"
#include "tests/reference_conversion.h"
#include "conversion/script_error.h"
#include "conversion/stream_rewrite.h"
#include "sql/sql_reader.h"

// Set in a build under AddressSanitizer, which adds memory of its own and
// handles fatal signals itself.
#if defined(__SANITIZE_ADDRESS__)
#define IBCONV_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IBCONV_UNDER_SANITIZER 1
#endif
#endif

namespace ibconv {

/// The bodies of the SQL reader this processor runs, the plainest first.
inline std::vector<SqlReader::Body> RunnableBodies() {
  std::vector<SqlReader::Body> bodies;
  for (const SqlReader::Body body : {SqlReader::Body::kPlain, SqlReader::Body::kSse2, SqlReader::Body::kAvx2}) {
    if (SqlReader::Runs(body)) bodies.push_back(body);
  }
  return bodies;
}

/// Makes every reader made while it lives use `body`.
class ReaderBodyInUse {
 public:
  explicit ReaderBodyInUse(SqlReader::Body body) : before_(SqlReader::DefaultBody()) { SqlReader::UseBody(body); }
  ~ReaderBodyInUse() { SqlReader::UseBody(before_); }
  ReaderBodyInUse(const ReaderBodyInUse&) = delete;
  ReaderBodyInUse& operator=(const ReaderBodyInUse&) = delete;

 private:
  const SqlReader::Body before_;
};

/// A sink that keeps what is written, standing in for a file.
class StringSink : public ByteSink {
 public:
  void Write(const char* data, std::size_t size) override { text.append(data, size); }
  std::string text;
};

/// Hands out a text at most `max_piece` bytes a read, as a file may come in
/// short reads.
class PieceSource : public ByteSource {
 public:
  PieceSource(std::string_view text, std::size_t max_piece) : text_(text), max_piece_(max_piece) {}
  std::size_t Read(char* into, std::size_t room) override {
    const std::size_t size = std::min({room, max_piece_, text_.size()});
    if (size > 0) std::memcpy(into, text_.data(), size);
    text_.remove_prefix(size);
    return size;
  }

 private:
  std::string_view text_;
  std::size_t max_piece_;
};

/// A fresh folder under the system's temporary folder, removed with its content.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    pattern += "/ibconv-test-XXXXXX";
    path_ = ::mkdtemp(pattern.data()) ? pattern : "";
  }
  ~TempFolder() {
    // A folder left behind in the temporary folder fails no test.
    if (!path_.empty() && std::system(("rm -rf '" + path_ + "'").c_str()) != 0) {
    }
  }
  const std::string& path() const { return path_; }
  /// The path of `name` inside the folder.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

/// Writes `bytes` to `path`, replacing it.
inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

/// The whole content of `path`.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The names in `folder`, without "." and "..".
inline std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) names.insert(entry->d_name);
    ::closedir(dir);
  }
  names.erase(".");
  names.erase("..");
  return names;
}

/// `count` copies of `text`, one after another.
inline std::string Repeated(const std::string& text, std::size_t count) {
  std::string all;
  all.reserve(text.size() * count);
  for (std::size_t i = 0; i < count; ++i) all += text;
  return all;
}

/// Writes into `out` the script read from `in` (of about `expected_size` bytes) converted, as the program
/// does; throws at a NUL byte, having written a part that must not be used.
inline void RewriteStream(ByteSource& in, ByteSink& out, std::size_t expected_size, const ProgressReport& progress = {},
                          std::size_t block_size = kStreamBlockSize, LineRule rule = LineRule::kForeignKeys) {
  ConvertedOutput output(out, expected_size, progress);
  WalkLines(in, expected_size, {&output}, block_size, rule);
}

/// What converting a script holding `text` writes, with the reports of the
/// foreign-key lines in `progress` when given. Empty for a text holding a NUL.
inline std::string ConvertedText(const std::string& text, std::vector<std::size_t>* progress = nullptr) {
  PieceSource in(text, text.size() + 1);
  StringSink out;
  ProgressReport report;
  if (progress != nullptr) report = [progress](std::size_t line) { progress->push_back(line); };
  try {
    RewriteStream(in, out, text.size(), report);
  } catch (const ScriptError&) {
    return {};
  }
  return out.text;
}

/// Lines of the kinds real scripts hold, foreign keys in both forms among
/// them: none holds the key twice, so their conversion converts to itself
/// (a third "restrict" after a key line too: once the key line is converted,
/// its follower holds its two "No Action").
inline constexpr std::string_view kRealisticLines[] = {
    "/* Orders database, written for IB 4 */",
    "create table ORDERS (",
    "    ID integer not null,",
    "    NOTE varchar(40),",
    "    primary key (ID),",
    "    foreign key FK_ORD_CUST (CUST_ID) references CUSTOMERS (ID)",
    "    FOREIGN KEY FK_LINE_ORDER (ORDER_ID) REFERENCES ORDERS (ID)",
    "    Foreign Key FK_PAY_ORDER(ORDER_ID) References ORDERS(ID)",
    "        on delete restrict on update restrict",
    "        ON DELETE RESTRICT ON UPDATE RESTRICT",
    "        on delete cascade",
    "        on delete restrict on update restrict /* restrict: see the loader */",
    "    Add Constraint  FK_ORD_CUST  Foreign Key (CUST_ID) references CUSTOMERS (ID)",
    "alter table ORDERS add constraint FK_O foreign key (CUST_ID) references CUSTOMERS (ID);",
    "ALTER TABLE T ADD FOREIGN KEY\t(A) REFERENCES U (B);",
    "    constraint FK_T foreign key (A) references U (B) on delete restrict",
    "insert into NOTES values (1, 'restrict to weekdays');",
    "-- the foreign key below is checked by the loader",
    "/* foreign key FK_OLD (A) was dropped */",
    ");",
    "",
    "insert into CITIES values ('\xCC\xEE\xF1\xEA\xE2\xE0');",  // Windows-1251
};

/// A script of kRealisticLines, each byte of `choices` picking a line and
/// its line end (LF, CR LF or CR).
inline std::string RealisticScript(std::string_view choices) {
  static constexpr std::string_view kLineEnds[] = {"\n", "\r\n", "\r"};
  constexpr std::size_t kKinds = std::size(kRealisticLines);
  std::string script;
  for (const char choice : choices) {
    const auto c = static_cast<unsigned char>(choice);
    script += kRealisticLines[c % kKinds];
    script += kLineEnds[c / kKinds % std::size(kLineEnds)];
  }
  return script;
}

/// Block sizes that cut lines, line ends (a CR LF too) and the key anywhere,
/// and the size a file is read with.
inline constexpr std::size_t kCuttingBlockSizes[] = {1, 2, 3, 5, 16, 64, kStreamBlockSize};
/// Longest reads a source hands out: a byte, a few, and plenty.
inline constexpr std::size_t kPieceSizes[] = {1, 3, 1000, kStreamBlockSize};

/// The offset of the NUL byte that `error` is about; npos for another error.
inline std::size_t NulOffsetOf(const ScriptError& error) {
  return error.kind() == ScriptError::kNotText ? static_cast<std::size_t>(error.offset()) : std::string_view::npos;
}

/// What one RewriteStream run did: the bytes written, the progress reports,
/// and the offset of the NUL that stopped it (npos for none).
struct StreamRun {
  std::string text;
  std::vector<std::size_t> progress;
  std::size_t nul_offset = std::string_view::npos;
};

/// RewriteStream over `text`, read into blocks of `block` bytes, at most
/// `piece` bytes a read.
inline StreamRun Streamed(const std::string& text, std::size_t block, std::size_t piece) {
  PieceSource in(text, piece);
  StringSink out;
  StreamRun run;
  try {
    RewriteStream(
        in, out, text.size(), [&run](std::size_t line) { run.progress.push_back(line); }, block);
  } catch (const ScriptError& error) {
    run.nul_offset = NulOffsetOf(error);
  }
  run.text = std::move(out.text);
  return run;
}

/// What the plain conversion reports for `text`: the index of each key line.
inline std::vector<std::size_t> ReferenceProgress(std::string_view text) {
  std::vector<std::string> lines = reference::SplitLines(text);
  return reference::RewriteForeignKeys(lines);
}

}  // namespace ibconv

#endif  // IBCONV_TESTS_TEST_SUPPORT_H_
