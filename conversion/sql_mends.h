// --sql: the foreign-key clauses of a statement read as SQL, and the edits
// that give IB 5.11 what it runs where the line rule would not. Where the
// rule is right, the edits are the rule's own, at the same places.
#ifndef IBCONV_CONVERSION_SQL_MENDS_H_
#define IBCONV_CONVERSION_SQL_MENDS_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "sql/sql_reader.h"

namespace ibconv {

/// Text with the reader's masks of it: windows[k] is about base[64k] to base[64k + 63].
struct MaskedBytes {
  const char* base = nullptr;
  const SqlWindow* windows = nullptr;

  bool Has(const char* p, std::uint64_t SqlWindow::*mask) const {
    const auto at = static_cast<std::size_t>(p - base);
    return (windows[at / 64].*mask >> (at % 64) & 1) != 0;
  }
};

/// One edit of the script: `length` bytes at `at` become `text`.
struct SqlEdit {
  enum class What : unsigned char { kKeyWords, kKeptKey, kRestrict, kOther };
  const char* at;
  std::size_t length;
  std::string_view text;
  What what = What::kOther;
};

/// Appends to `edits`, in order, what makes each foreign-key clause of the
/// statement [start, end) of `text` (from its first code, past its
/// terminator) one IB 5.11 runs as its author meant. False, appending
/// nothing, for a shape it does not know: a clause outside CREATE or ALTER
/// TABLE, a comment between the words, no column list, a stray RESTRICT.
bool MendStatement(const MaskedBytes& text, const char* start, const char* end, std::vector<SqlEdit>& edits);

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_SQL_MENDS_H_
