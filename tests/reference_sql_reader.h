// SqlReader done the plain way: the whole script at once, a byte at a time,
// as the tests and the fuzz target hold the real reader to. Also how to read
// a script with the real one in pieces, as its callers do, and to lay its
// windows out a byte at a time to compare.
#ifndef IBCONV_TESTS_REFERENCE_SQL_READER_H_
#define IBCONV_TESTS_REFERENCE_SQL_READER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sql/sql_reader.h"
#include "sql/statement_head.h"

#if defined(__SANITIZE_ADDRESS__)
#define IBCONV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IBCONV_TEST_ASAN 1
#endif
#endif
#if defined(IBCONV_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace ibconv::reference {

/// The masks a byte is in: one bit a mask of SqlWindow, in its order.
enum SqlMark : unsigned {
  kLineEnd = 1u << 0,
  kBareLineEnd = 1u << 1,
  kComment = 1u << 2,
  kString = 1u << 3,
  kQuotedName = 1u << 4,
  kStatementEnd = 1u << 5,
  kStatementStart = 1u << 6,
  kWord = 1u << 7,
};
inline constexpr const char* kSqlMarkNames[] = {"line_ends",        "bare_line_ends", "comments",
                                                "strings",          "quoted_names",   "statement_ends",
                                                "statement_starts", "words"};
inline constexpr int kSqlMarkCount = 8;

/// What a reading of a script finds, a byte at a time.
struct SqlReading {
  std::vector<unsigned> marks;                // each byte's SqlMarks
  std::vector<SqlLex> lex_after;              // where the reader stands after each byte
  std::vector<std::string> terminator_after;  // the terminator in force after each byte
};

/// Reads `text` whole, a byte at a time.
inline SqlReading ReadSqlByHand(std::string_view text) {
  const std::size_t n = text.size();
  auto at = [&](std::size_t i) { return i < n ? text[i] : '\0'; };
  SqlReading r;
  r.marks.assign(n, 0);
  r.lex_after.assign(n, SqlLex::kCode);
  r.terminator_after.assign(n, "");

  // Line ends and words, wherever they are.
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] == '\n') r.marks[i] |= kLineEnd | (i > 0 && text[i - 1] == '\r' ? 0u : unsigned{kBareLineEnd});
    if (text[i] == '\r' && at(i + 1) != '\n') r.marks[i] |= kLineEnd | kBareLineEnd;
    for (const std::string_view word : {"fore", "key", "rest"}) {
      bool found = true;
      for (std::size_t k = 0; k < word.size(); ++k) found = found && static_cast<char>(at(i + k) | 0x20) == word[k];
      if (found) r.marks[i] |= kWord;
    }
  }

  // Comments, strings and names.
  std::vector<bool> code(n, false);
  SqlLex lex = SqlLex::kCode;
  std::size_t opened = 0;  // where the block comment at hand starts
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    switch (lex) {
      case SqlLex::kCode:
        if (c == '\'') {
          lex = SqlLex::kString;
        } else if (c == '"') {
          lex = SqlLex::kQuotedName;
        } else if (c == '-' && at(i + 1) == '-') {
          lex = SqlLex::kLineComment;
        } else if (c == '/' && at(i + 1) == '*') {
          lex = SqlLex::kBlockComment;
          opened = i;
        }
        if (lex == SqlLex::kCode) code[i] = true;
        if (lex == SqlLex::kString) r.marks[i] |= kString;
        if (lex == SqlLex::kQuotedName) r.marks[i] |= kQuotedName;
        if (lex == SqlLex::kLineComment || lex == SqlLex::kBlockComment) r.marks[i] |= kComment;
        break;
      case SqlLex::kString:
        r.marks[i] |= kString;
        if (c == '\'') lex = SqlLex::kCode;
        break;
      case SqlLex::kQuotedName:
        r.marks[i] |= kQuotedName;
        if (c == '"') lex = SqlLex::kCode;
        break;
      case SqlLex::kBlockComment:
        r.marks[i] |= kComment;
        if (c == '/' && text[i - 1] == '*' && i - 1 >= opened + 2) lex = SqlLex::kCode;
        break;
      case SqlLex::kLineComment:
        if (c == '\r' || c == '\n') {  // code, which opens nothing
          lex = SqlLex::kCode;
          code[i] = true;
        } else {
          r.marks[i] |= kComment;
        }
        break;
    }
    r.lex_after[i] = lex;
  }

  // Statements: their ends and starts, left to right in code, and the
  // terminator SET TERM sets.
  std::string terminator = ";";
  bool pending = true;
  StatementKind kind = StatementKind::kOther;
  std::size_t head_stop = 0;
  std::string new_terminator;
  for (std::size_t i = 0; i < n;) {
    if (pending && !IsSpaceByte(text[i]) && (r.marks[i] & kComment) == 0) {
      r.marks[i] |= kStatementStart;
      pending = false;
      StatementHead head;
      const char* const stop = head.Read(text.data() + i, text.data() + n, terminator);
      kind = head.decided() ? head.kind() : StatementKind::kOther;
      head_stop = static_cast<std::size_t>(stop - text.data());
      new_terminator = head.new_terminator();
    }
    bool ends = code[i] && text.substr(i, terminator.size()) == terminator;
    for (std::size_t k = 0; ends && k < terminator.size(); ++k) ends = code[i + k];
    if (!ends) {
      r.terminator_after[i++] = terminator;
      continue;
    }
    const std::size_t last = i + terminator.size() - 1;
    for (; i < last; ++i) r.terminator_after[i] = terminator;
    r.marks[last] |= kStatementEnd;
    if (kind == StatementKind::kSetTerm && head_stop <= last + 1) terminator = new_terminator;
    kind = StatementKind::kOther;
    r.terminator_after[last] = terminator;
    pending = true;
    i = last + 1;
  }
  return r;
}

/// Lays out `windows`, the masks of `size` bytes, a byte at a time after
/// `marks`; false if a window has a bit set past `size`.
inline bool AppendMarks(const SqlWindow* windows, std::size_t size, std::vector<unsigned>& marks) {
  bool clean = true;
  for (std::size_t w = 0; w < SqlReader::WindowsFor(size); ++w) {
    const std::uint64_t masks[kSqlMarkCount] = {
        windows[w].line_ends,        windows[w].bare_line_ends, windows[w].comments,
        windows[w].strings,          windows[w].quoted_names,   windows[w].statement_ends,
        windows[w].statement_starts, windows[w].words,
    };
    const std::size_t bytes = size - w * 64 < 64 ? size - w * 64 : 64;
    for (int k = 0; k < kSqlMarkCount; ++k) {
      if (bytes < 64 && (masks[k] >> bytes) != 0) clean = false;
    }
    for (std::size_t i = 0; i < bytes; ++i) {
      unsigned mark = 0;
      for (int k = 0; k < kSqlMarkCount; ++k) mark |= static_cast<unsigned>(masks[k] >> i & 1) << k;
      marks.push_back(mark);
    }
  }
  return clean;
}

/// The bytes a Read may look at, [begin, readable) of a script, each time in
/// memory of their own, and after them bytes the reader must not read: a
/// read of them under AddressSanitizer stops the test, and elsewhere they
/// are quotes and comment marks that would change the masks.
class ReadableCopy {
 public:
  ReadableCopy(std::string_view script, std::size_t begin, std::size_t readable)
      : size_(readable - begin), bytes_(new char[size_ + kTrap]) {
    if (size_ > 0) std::memcpy(bytes_.get(), script.data() + begin, size_);
    // The first bytes go on whatever the last readable ones begin ("fo" to
    // "fore", a CR to a CR LF, "/" to "/*"), so a look at them shows in the masks.
    static constexpr std::string_view kTrapText = "'\"/*--;(fore\r\n";
    for (std::size_t i = 0; i < kTrap; ++i) {
      bytes_[size_ + i] =
          i < 4 ? Continuing(std::string_view(bytes_.get(), size_ + i)) : kTrapText[i % kTrapText.size()];
    }
#if defined(IBCONV_TEST_ASAN)
    ASAN_POISON_MEMORY_REGION(bytes_.get() + size_, kTrap);
#endif
  }
  ~ReadableCopy() {
#if defined(IBCONV_TEST_ASAN)
    ASAN_UNPOISON_MEMORY_REGION(bytes_.get() + size_, kTrap);
#endif
  }
  ReadableCopy(const ReadableCopy&) = delete;
  ReadableCopy& operator=(const ReadableCopy&) = delete;

  const char* begin() const { return bytes_.get(); }
  const char* end() const { return bytes_.get() + size_; }

 private:
  static constexpr std::size_t kTrap = 128;

  /// The byte that makes the longest of the reader's patterns that `text` ends inside go on.
  static char Continuing(std::string_view text) {
    static constexpr std::string_view kPatterns[] = {"fore", "rest", "key", "set", "--", "/*", "*/", "\r\n"};
    std::size_t longest = 0;
    char next = '\n';
    for (const std::string_view pattern : kPatterns) {
      for (std::size_t k = pattern.size() - 1; k > longest; --k) {
        if (text.size() >= k && text.substr(text.size() - k) == pattern.substr(0, k)) {
          longest = k;
          next = pattern[k];
          break;
        }
      }
    }
    return next;
  }
  std::size_t size_;
  std::unique_ptr<char[]> bytes_;
};

/// Where a piece may be read to: the first line start at or after `end`,
/// or the end of the script, as the reading `whole` of it says.
inline std::size_t LineStartFrom(const SqlReading& whole, std::size_t end) {
  while (end < whole.marks.size() && (end == 0 || (whole.marks[end - 1] & kLineEnd) == 0)) ++end;
  return end;
}

/// A reading with the real reader in pieces, and where it stood after each.
struct PieceReading {
  std::vector<unsigned> marks;
  bool clean = true;                          // no window had bits set past its bytes, none was written past
  std::vector<std::size_t> ends;              // where each piece ended
  std::vector<SqlLex> lex_after;              // lex() then
  std::vector<std::string> terminator_after;  // terminator() then
};

/// Reads `script` with a reader of `body` in pieces that end at `cuts` (in
/// order, each at most the script's size; the last piece ends at the end),
/// each readable up to the first line start at or after its end, or to the
/// end of the script when `far`.
inline PieceReading ReadInPieces(std::string_view script, const SqlReading& whole, SqlReader::Body body,
                                 const std::vector<std::size_t>& cuts, bool far = false) {
  SqlReader reader(body);
  PieceReading out;
  std::size_t begin = 0;
  std::vector<SqlWindow> windows;
  auto read_to = [&](std::size_t end) {
    const std::size_t readable = far ? script.size() : LineStartFrom(whole, end);
    const ReadableCopy copy(script, begin, readable);
    // Every mask set beforehand, so that one Read leaves as it was shows.
    const std::uint64_t all = ~std::uint64_t{0};
    const SqlWindow stale{all, all, all, all, all, all, all, all};
    const std::size_t count = SqlReader::WindowsFor(end - begin);
    windows.assign(count + 1, stale);
    reader.Read(copy.begin(), end - begin, copy.end(), windows.data());
    out.clean = AppendMarks(windows.data(), end - begin, out.marks) && out.clean;
    out.clean = std::memcmp(&windows[count], &stale, sizeof stale) == 0 && out.clean;
    out.ends.push_back(end);
    out.lex_after.push_back(reader.lex());
    out.terminator_after.emplace_back(reader.terminator());
    begin = end;
  };
  for (const std::size_t cut : cuts) read_to(cut);
  read_to(script.size());
  return out;
}

}  // namespace ibconv::reference

#endif  // IBCONV_TESTS_REFERENCE_SQL_READER_H_
