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

struct ConversionSummary {
  std::size_t lines_changed = 0;      // lines whose text changes
  std::size_t clauses_rewritten = 0;  // foreign-key lines in the IB 4 form
  std::size_t restricts_replaced = 0; // "restrict" made "No Action"
  std::size_t lines_kept = 0;         // foreign-key lines already in the IB 5.11 form
  std::size_t line_ends_changed = 0;  // line ends that become CR LF, a missing last one included
  std::size_t lines_mended = 0;       // with --sql: lines written otherwise than the line rule writes them
  std::size_t lines_that_need_a_look = 0;  // see FindingKind
  bool ChangesAnything() const { return lines_changed > 0 || line_ends_changed > 0; }
};

/// Writes that diff as `diff -u` shows it, headers only when some text
/// changes, then the counts. Each line keeps its own line end, the new ones
/// CR LF, so that `patch` applies it; other line ends are only counted. Holds
/// a few lines, not the script: a run of changes past about a megabyte of diff
/// is cut into hunks, and a long line is written or held where it was read.
class ConversionDiff : public LineVisitor {
 public:
  /// Writes into `out`, with `name` in the headers, and counts `findings` in
  /// the summary when given: they must be complete when Finish runs.
  ConversionDiff(const std::string& name, ByteSink& out, const FindingList* findings = nullptr)
      : name_(name), out_(out), findings_(findings) {}
  void Read(const MaskedText& text) override;
  void Untouched(const char* p, const char* stop, const LineKeeper& keeper) override;
  void Ruled(const RuledLine& line, const LineKeeper& keeper) override;
  void Finish(std::size_t lines) override;
  /// What the conversion changes, complete once Finish has run.
  const ConversionSummary& summary() const { return summary_; }

 private:
  static constexpr std::size_t kContext = 3;  // lines of context around each change, as diff -u shows

  bool hunk_open() const { return hunk_lines_ != 0; }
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

  // One long line kept where it was read, if any, then lines copied.
  struct Piece {
    std::string copy;
    KeptText kept;
  };

  const std::string name_;
  ByteSink& out_;
  const FindingList* findings_;
  ConversionSummary summary_;
  const LineKeeper* keeper_ = nullptr;  // of the call at hand
  std::size_t crlf_count_ = 0;
  // The last unchanged lines outside the open hunk, a ring of kContext.
  std::array<Piece, kContext> before_;
  std::size_t before_next_ = 0;
  std::size_t before_count_ = 0;
  std::size_t hunk_first_ = 0;  // the number, from 1, of the hunk's first line
  std::size_t hunk_lines_ = 0;  // lines the open hunk spans; 0 while none is open
  std::size_t trailing_ = 0;    // unchanged lines after its last change, in it; the next are remembered
  std::vector<Piece> hunk_{1};  // marked as diff prints them; a kept line is marked as it is written
  std::size_t hunk_size_ = 0;
  std::string removed_;  // the old and the new text of the changed lines
  std::string added_;    // since the last unchanged one
  std::string text_;  // output not yet written
};

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_CONVERSION_DIFF_H_
