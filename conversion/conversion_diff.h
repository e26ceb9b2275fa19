// What converting a script would change, shown as a unified diff without
// writing anything: the command line's --diff.
#ifndef IBCONV_CONVERSION_CONVERSION_DIFF_H_
#define IBCONV_CONVERSION_CONVERSION_DIFF_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/byte_stream.h"
#include "conversion/finding.h"
#include "conversion/line_walk.h"
#include "conversion/whole_lines.h"

namespace ibconv {

/// What a conversion changes, counted.
struct ConversionSummary {
  std::size_t lines_changed = 0;      // lines whose text changes
  std::size_t clauses_rewritten = 0;  // foreign-key lines in the IB 4 form
  std::size_t restricts_replaced = 0; // "restrict" made "No Action"
  std::size_t lines_kept = 0;         // foreign-key lines already in the IB 5.11 form
  std::size_t line_ends_changed = 0;  // line ends that become CR LF, a missing last one included
  std::size_t lines_mended = 0;       // with --sql: lines written otherwise than the line rule writes them
  std::size_t lines_that_need_a_look = 0;  // see FindingKind
  /// Whether the conversion writes other bytes than the script holds.
  bool ChangesAnything() const { return lines_changed > 0 || line_ends_changed > 0; }
};

/// The line that sums `summary` up, ending in a newline; the lines mended and
/// the lines that need a look are named only when there are some.
std::string SummaryLine(const ConversionSummary& summary);

/// Writes into a sink what converting a script would change: the lines whose
/// text changes as `diff -u` of the script and its conversion shows them, with
/// three lines of context and a name in the headers (none when no text
/// changes), then SummaryLine. Each line is printed with its own line end, the
/// old and context lines with the script's, the new ones with CR LF, so that
/// `patch` applies the diff to the script; other line ends are only counted.
/// Holds a few lines at a time, not the script; a run of changes too long to
/// hold (about a megabyte of diff) is cut into hunks with less context
/// between them, and a changed line that long ends its hunk and is written
/// straight from where it was read, never copied. A long unchanged line held
/// as context is held where it was read too (see LineKeeper::Keep).
class ConversionDiff : public LineVisitor {
 public:
  /// Writes into `out`, with `name` in the headers, and counts `findings` in
  /// the summary when given: they must be complete when Finish runs.
  ConversionDiff(const std::string& name, ByteSink& out, const FindingList* findings = nullptr)
      : name_(name), out_(out), findings_(findings) {}
  void Read(const MaskedText& text) override;
  void Untouched(const char* p, const char* end, const char* stop, const LineKeeper& keeper) override;
  void Ruled(const RuledLine& line, const LineKeeper& keeper) override;
  /// Ends the diff with the last hunk and the summary.
  void Finish(std::size_t lines) override;
  /// What the conversion changes, complete once Finish has run.
  const ConversionSummary& summary() const { return summary_; }

 private:
  static constexpr std::size_t kContext = 3;  // lines of context around each change, as diff -u shows

  void PassOver(const char* p, const char* q);
  void Remember(std::string_view line);
  void TakeRemembered();
  void Unchanged(std::string_view line);
  void Changed(std::size_t number, std::string_view line, const LineEdit& edit);
  void TakeChanges();
  void AddContext(std::string_view line);
  void AddLongContext(KeptText line);
  void AddToHunk(std::string& lines);
  void CloseHunk(std::string_view last_line = {}, const LineEdit* last_edit = nullptr);
  void Write(std::string_view text);
  void WriteMarked(char mark, std::string_view line);
  void Flush();

  const std::string name_;
  ByteSink& out_;
  const FindingList* findings_;
  ConversionSummary summary_;
  const LineKeeper* keeper_ = nullptr;  // of the call at hand
  std::size_t crlf_count_ = 0;  // CR LF line ends so far
  // An unchanged line with its line end: a short one copied, a long one kept
  // where it was read.
  struct Remembered {
    std::string copy;
    KeptText kept;
  };
  // The last unchanged lines outside the open hunk, a ring of kContext.
  std::array<Remembered, kContext> before_;
  std::size_t before_next_ = 0;
  std::size_t before_count_ = 0;
  bool hunk_open_ = false;
  std::size_t hunk_first_ = 0;  // the number, from 1, of the hunk's first line
  std::size_t hunk_lines_ = 0;  // lines the hunk spans
  std::size_t trailing_ = 0;    // unchanged lines after its last change, in it
  std::size_t gap_ = 0;         // unchanged lines after those, remembered
  // A piece of the hunk: lines marked as diff prints them, or one long context
  // line kept where it was read, marked as it is written.
  struct HunkPiece {
    std::string lines;
    KeptText context;
  };
  std::vector<HunkPiece> hunk_{1};  // the hunk's lines, in pieces
  std::size_t hunk_size_ = 0;      // and their length
  std::string removed_;         // the old and the new text of the changed lines
  std::string added_;           // since the last unchanged one
  bool headers_written_ = false;
  std::string text_;            // output not yet written
};

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_CONVERSION_DIFF_H_
