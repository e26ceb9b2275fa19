#include "conversion/conversion_diff.h"

#include <array>
#include <string_view>

#include "conversion/byte_scan.h"
#include "conversion/foreign_key_rewrite.h"

namespace ibconv {
namespace {

// Lines of context around each change, as diff -u shows by default.
constexpr std::size_t kContext = 3;
// A hunk body this large is written out even while its changes go on.
constexpr std::size_t kLargestHunk = 1 << 20;
// Output gathered before it goes to the sink.
constexpr std::size_t kOutputBlock = 64 << 10;

/// Builds the diff line by line, holding the open hunk and the last few
/// unchanged lines before it. Lines that neither hold the key nor follow a
/// key line are passed over a run at a time while no hunk is open.
class DiffWriter {
 public:
  DiffWriter(const std::string& name, ByteSink& out) : name_(name), out_(out) {}

  /// Takes the lines of [p, end) that start before `stop`, a line start.
  void Lines(const char* p, const char* end, const char* stop) {
    crlf_count_ += CountCrLf(p, stop);
    while (p < stop) {
      if (!follows_key_ && !hunk_open_) {
        // Nothing before the next key line changes, nor shows but as context.
        const std::size_t hit = ForeignKeyNeedle().FindIn(std::string_view(p, static_cast<std::size_t>(stop - p)));
        const char* line = hit == std::string_view::npos ? stop : p + hit;
        while (line > p && line[-1] != '\r' && line[-1] != '\n') --line;
        PassOver(p, line, end);
        p = line;
        if (p == stop) break;
      }
      const char* const line_end = FindLineEnd(p, end);
      const std::string_view line(p, static_cast<std::size_t>(line_end - p));
      scratch_.assign(line);
      const LineEdit edit = RewriteLine(scratch_, follows_key_);
      follows_key_ = edit.holds_key;
      summary_.clauses_rewritten += edit.key_rewritten;
      summary_.lines_kept += edit.holds_key && !edit.key_rewritten;
      summary_.restricts_replaced += static_cast<std::size_t>(edit.restricts);
      ++line_count_;
      if (edit.changed()) {
        Changed(line, scratch_);
      } else {
        Unchanged(line);
      }
      p = SkipLineEnd(line_end, end);
    }
  }

  /// Ends the diff with the last hunk and the summary.
  ConversionSummary Finish() {
    if (hunk_open_) CloseHunk();
    summary_.line_ends_changed = line_count_ - crlf_count_;
    text_ += SummaryLine(summary_);
    Flush();
    return summary_;
  }

 private:
  /// Counts the unchanged lines of [p, q), q a line start or `end`, and keeps
  /// the last few of them as context.
  void PassOver(const char* p, const char* q, const char* end) {
    if (p == q) return;
    line_count_ += CountLineEnds(p, q, end);
    if (q[-1] != '\r' && q[-1] != '\n') ++line_count_;  // the last line, without a line end
    // Back from q, line by line, to the last kContext lines.
    const char* starts[kContext];
    const char* ends[kContext];
    std::size_t found = 0;
    for (const char* after = q; found < kContext && after > p; after = starts[found++]) {
      // Back over the line end before `after`: LF, CR LF, CR or, at the end
      // of the text, none.
      const char* line_end = after;
      if (line_end[-1] == '\n') {
        --line_end;
        if (line_end > p && line_end[-1] == '\r') --line_end;
      } else if (line_end[-1] == '\r') {
        --line_end;
      }
      const char* start = line_end;
      while (start > p && start[-1] != '\r' && start[-1] != '\n') --start;
      starts[found] = start;
      ends[found] = line_end;
    }
    while (found-- > 0) Remember(std::string_view(starts[found], static_cast<std::size_t>(ends[found] - starts[found])));
  }

  /// Keeps `line`, unchanged, as context for a hunk to come.
  void Remember(std::string_view line) {
    before_[before_next_].assign(line);
    before_next_ = (before_next_ + 1) % kContext;
    if (before_count_ < kContext) ++before_count_;
  }

  /// Adds the remembered lines to the hunk as context.
  void TakeRemembered() {
    for (std::size_t i = 0; i < before_count_; ++i) {
      AddToHunk(' ', before_[(before_next_ + kContext - before_count_ + i) % kContext]);
    }
    hunk_lines_ += before_count_;
    before_count_ = 0;
  }

  void Unchanged(std::string_view line) {
    if (hunk_open_) TakeChanges();
    if (hunk_open_ && trailing_ < kContext) {
      AddToHunk(' ', line);
      ++hunk_lines_;
      ++trailing_;
      return;
    }
    Remember(line);
    // More unchanged lines than the context after one change and before
    // the next: the hunk ends, and the next one starts afresh.
    if (hunk_open_ && ++gap_ > kContext) CloseHunk();
  }

  void Changed(std::string_view before, std::string_view after) {
    if (!hunk_open_) {
      hunk_open_ = true;
      hunk_first_ = line_count_ - before_count_;
      hunk_lines_ = 0;
    }
    TakeRemembered();
    AddLine(removed_, '-', before);
    AddLine(added_, '+', after);
    ++hunk_lines_;
    ++summary_.lines_changed;
    trailing_ = 0;
    gap_ = 0;
    if (hunk_.size() + removed_.size() + added_.size() >= kLargestHunk) CloseHunk();
  }

  /// Adds the changed lines since the last unchanged one to the hunk: as
  /// diff shows a run of them, all the old lines first, then all the new.
  void TakeChanges() {
    hunk_ += removed_;
    hunk_ += added_;
    removed_.clear();
    added_.clear();
  }

  void AddToHunk(char mark, std::string_view line) { AddLine(hunk_, mark, line); }

  static void AddLine(std::string& text, char mark, std::string_view line) {
    text += mark;
    text += line;
    text += '\n';
  }

  /// Writes the open hunk out, after the headers when it is the first.
  void CloseHunk() {
    TakeChanges();
    if (!headers_written_) {
      for (const char* side : {"--- ", "+++ "}) {
        text_ += side;
        text_ += name_;
        text_ += '\n';
      }
      headers_written_ = true;
    }
    // The conversion keeps every line where it is: both sides span the same
    // lines. diff leaves out a length of 1.
    std::string range = std::to_string(hunk_first_);
    if (hunk_lines_ != 1) range.append(",").append(std::to_string(hunk_lines_));
    text_.append("@@ -").append(range).append(" +").append(range).append(" @@\n");
    text_ += hunk_;
    hunk_.clear();
    hunk_open_ = false;
    trailing_ = 0;
    gap_ = 0;
    if (text_.size() >= kOutputBlock) Flush();
  }

  void Flush() {
    out_.Write(text_.data(), text_.size());
    text_.clear();
  }

  const std::string& name_;
  ByteSink& out_;
  ConversionSummary summary_;
  std::size_t line_count_ = 0;  // lines taken so far
  std::size_t crlf_count_ = 0;  // CR LF line ends among them
  bool follows_key_ = false;
  std::string scratch_;  // the line being edited
  // The last unchanged lines outside the open hunk, a ring of kContext.
  std::array<std::string, kContext> before_;
  std::size_t before_next_ = 0;
  std::size_t before_count_ = 0;
  bool hunk_open_ = false;
  std::size_t hunk_first_ = 0;  // the number, from 1, of the hunk's first line
  std::size_t hunk_lines_ = 0;  // lines the hunk spans
  std::size_t trailing_ = 0;    // unchanged lines after its last change, in it
  std::size_t gap_ = 0;         // unchanged lines after those, remembered
  std::string hunk_;            // the hunk's lines, marked
  std::string removed_;         // the old and the new text of the changed lines
  std::string added_;           // since the last unchanged one
  bool headers_written_ = false;
  std::string text_;            // output not yet written
};

}  // namespace

std::string SummaryLine(const ConversionSummary& summary) {
  return "foreign-key clauses rewritten: " + std::to_string(summary.clauses_rewritten) +
         ", restrict made No Action: " + std::to_string(summary.restricts_replaced) +
         ", lines kept in the IB 5.11 form: " + std::to_string(summary.lines_kept) +
         ", line ends made CR LF: " + std::to_string(summary.line_ends_changed) + "\n";
}

ConversionSummary WriteConversionDiff(ByteSource& in, std::size_t expected_size, const std::string& name,
                                      ByteSink& out, std::size_t block_size) {
  DiffWriter diff(name, out);
  const std::size_t nul = ReadWholeLines(in, expected_size, block_size,
                                         [&diff](const char* begin, const char* end, const char* stop) {
                                           diff.Lines(begin, end, stop);
                                         });
  if (nul != std::string_view::npos) {
    ConversionSummary stopped;
    stopped.nul_offset = nul;
    return stopped;
  }
  return diff.Finish();
}

}  // namespace ibconv
