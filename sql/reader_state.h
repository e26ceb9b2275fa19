// What SqlReader carries from one window and one Read to the next, and its
// functions outside the body. Private to sql/.
#ifndef IBCONV_SQL_READER_STATE_H_
#define IBCONV_SQL_READER_STATE_H_

#include <cstddef>
#include <cstdint>

#include "sql/statement_head.h"

namespace ibconv {

struct SqlWindow;
enum class SqlLex : unsigned char;

namespace sql_reading {

/// What crosses from one window to the next, held in registers over a Read.
struct WindowCarry {
  SqlLex lex{};               // where the next byte stands (but see comment_tail)
  bool comment_tail = false;  // the last byte read is the "*" of a "*/": the next, its "/", is comment too
  bool close_guard = false;   // the last byte read is the "/" of a "/*": no "*/" starts at the next
  bool crlf_split = false;    // the last byte read is a CR, and an LF follows it
  bool start_pending = true;  // no statement's first byte seen since the last end
};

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

/// A window's statement ends and starts, into `w`, where the plain rule does
/// not do: a terminator of more than one byte or carried over from the window
/// before, or a statement that starts with "set", which may change the
/// terminator. `firsts` marks the terminator's first byte in code, `heads` the
/// bytes a statement may start at, `esses` each s in any case.
void ReadStatementsSlowly(ReaderState& state, const char* p, int n, const char* readable, std::uint64_t firsts,
                          std::uint64_t heads, std::uint64_t esses, SqlWindow& w);

/// Reads on with an undecided head, at the start of a Read.
void ReadHeadOn(ReaderState& state, const char* text, const char* readable);

/// Read with 32-byte AVX2 vectors (sql_reader_avx2.cc, built for AVX2 alone).
void ReadWindowsAvx2(ReaderState& state, const char* text, std::size_t size, const char* readable, SqlWindow* windows);

}  // namespace sql_reading
}  // namespace ibconv

#endif  // IBCONV_SQL_READER_STATE_H_
