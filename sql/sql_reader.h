// The SQL reader: one pass over a script, giving for each sixty-four bytes
// bit masks of line ends, comments, strings, quoted names, statement ends and
// starts, and the words a foreign-key converter looks for. It knows SQL and
// isql's SET TERM, nothing of any rule applied to the text.
#ifndef IBCONV_SQL_SQL_READER_H_
#define IBCONV_SQL_SQL_READER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sql/statement_head.h"

namespace ibconv {

/// Sixty-four bytes of script as bit masks: bit i is about byte i.
struct SqlWindow {
  std::uint64_t line_ends = 0;         // the last byte of each line end: an LF, or a CR not before an LF
  std::uint64_t bare_line_ends = 0;    // those of one byte: an LF not after a CR, a CR not before an LF
  std::uint64_t comments = 0;          // /* */ and -- comments, delimiters included (not a -- comment's line end)
  std::uint64_t strings = 0;           // '...' strings, quotes included ('' inside is part of the string)
  std::uint64_t quoted_names = 0;      // "..." names, quotes included
  std::uint64_t statement_ends = 0;    // the last byte of each statement terminator in code
  std::uint64_t statement_starts = 0;  // each statement's first byte that is neither white space nor comment
  std::uint64_t words = 0;             // where "fore", "key" or "rest" starts, in any ASCII case, anywhere

  std::uint64_t not_code() const { return comments | strings | quoted_names; }
};

/// The instructions a faster body may use, past the x86-64 baseline.
enum class ProcessorFeature : unsigned char { kAvx2, kPclmul, kPopcnt };

/// Whether this processor runs `feature` (and the system keeps its registers).
bool ProcessorHas(ProcessorFeature feature);

/// Where a byte stands, as the reader leaves it after what it has read.
enum class SqlLex : unsigned char { kCode, kString, kQuotedName, kBlockComment, kLineComment };

namespace sql_reading {

/// What crosses from one window to the next, held in registers over a Read.
struct WindowCarry {
  SqlLex lex{};               // where the next byte stands (but see comment_tail)
  bool comment_tail = false;  // the last byte read is the "*" of a "*/": the next, its "/", is comment too
  bool close_guard = false;   // the last byte read is the "/" of a "/*": no "*/" starts at the next
  bool crlf_split = false;    // the last byte read is a CR, and an LF follows it
  bool start_pending = true;  // no statement's first byte seen since the last end
};

/// What a reader carries from one window and one Read to the next. Private to sql/.
struct ReaderState {
  std::uint64_t offset = 0;  // bytes read so far: where the next byte stands in the script
  WindowCarry carry;
  unsigned char terminator_rest = 0;  // bytes of a terminator still to read, its end at the last of them
  unsigned char terminator_size = 1;
  char terminator[StatementHead::kLongestTerminator] = {';'};

  // The head of a statement that starts with "set", read ahead as far as Read
  // may look; active until its statement ends or it decides other than SET TERM.
  bool head_active = false;
  std::uint64_t head_read_to = 0;  // where in the script the head reads on, or decided
  StatementHead head;
};

}  // namespace sql_reading

/// Reads a script in pieces, in order.
/// - The terminator ends a statement only where all its bytes are code: with
///   the terminator "a-", "a--" opens a comment and ends nothing.
/// - A SET TERM takes effect at its statement's end only if StatementHead
///   decided it there: a head that reads past the end (as over the terminator
///   "E" in "SET") is not this statement's.
class SqlReader {
 public:
  /// The vector unit a reader works with; all find the same.
  enum class Body : unsigned char { kPlain, kSse2, kAvx2 };

  /// The widest body the processor runs, or the one the tests chose with UseBody.
  static Body DefaultBody() { return DefaultSlot(); }
  /// Makes `body` the default if this processor runs it: the tests run each.
  static void UseBody(Body body);
  static bool Runs(Body body);

  /// With DefaultBody() if this processor does not run `body`.
  explicit SqlReader(Body body = DefaultBody());

  static constexpr std::size_t WindowsFor(std::size_t size) { return (size + 63) / 64; }

  /// Reads the `size` bytes at `text`, which follow what was read before, into
  /// windows[0] to windows[WindowsFor(size) - 1], bits past `size` clear.
  /// It may look on up to `readable`, a line start or the script's end, which
  /// no token crosses.
  void Read(const char* text, std::size_t size, const char* readable, SqlWindow* windows);

  /// The terminator in force after what was read: ";" until a SET TERM.
  std::string_view terminator() const { return {state_.terminator, state_.terminator_size}; }
  SqlLex lex() const { return state_.carry.comment_tail ? SqlLex::kBlockComment : state_.carry.lex; }

 private:
  static Body& DefaultSlot();  // chosen at first use, which a run without SQL never reaches

  Body body_;
  sql_reading::ReaderState state_;
};

}  // namespace ibconv

#endif  // IBCONV_SQL_SQL_READER_H_
