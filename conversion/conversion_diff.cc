#include "conversion/conversion_diff.h"

#include "conversion/byte_scan.h"

namespace ibconv {
namespace {

// A hunk body this large is written out even while its changes go on.
constexpr std::size_t kLargestHunk = 1 << 20;
// Output gathered before it goes to the sink.
constexpr std::size_t kOutputBlock = 64 << 10;

// Adds `line`, which holds its own line end, marked, as diff -u prints it: a
// last line without a line end is said to have none, and a line ended by a
// lone CR gets an LF too, so that the diff is still one line a line.
void AddLine(std::string& text, char mark, std::string_view line) {
  text += mark;
  text += line;
  if (line.empty() || line.back() != '\n') {
    text += line.empty() || line.back() != '\r' ? "\n\\ No newline at end of file\n" : "\n";
  }
}

}  // namespace

void ConversionDiff::Untouched(const char* p, const char* end, const char* stop, std::size_t /*first*/) {
  crlf_count_ += CountCrLf(p, stop);
  // The first few lines after a change belong to its hunk; the rest are
  // passed over but for the last few, context for a change to come.
  while (p < stop && hunk_open_) {
    const char* const next = SkipLineEnd(FindLineEnd(p, end), end);
    Unchanged(std::string_view(p, static_cast<std::size_t>(next - p)));
    p = next;
  }
  PassOver(p, stop);
}

void ConversionDiff::Ruled(std::size_t number, std::string_view before, std::string_view after,
                           std::string_view line_end, const LineEdit& edit) {
  crlf_count_ += line_end == "\r\n";
  summary_.clauses_rewritten += edit.key_rewritten;
  summary_.lines_kept += edit.holds_key && !edit.key_rewritten;
  summary_.restricts_replaced += static_cast<std::size_t>(edit.restricts);
  // The line as read is followed by its line end in the text.
  const std::string_view line(before.data(), before.size() + line_end.size());
  if (edit.changed()) {
    Changed(number, line, after);
  } else {
    Unchanged(line);
  }
}

void ConversionDiff::Finish(std::size_t lines) {
  if (hunk_open_) CloseHunk();
  summary_.line_ends_changed = lines - crlf_count_;
  text_ += SummaryLine(summary_);
  Flush();
}

// Keeps the last kContext of the unchanged lines of [p, q), q a line start
// or the end of the text, as context for a hunk to come.
void ConversionDiff::PassOver(const char* p, const char* q) {
  if (p == q) return;
  // Back from q, line by line, to the last kContext lines.
  const char* starts[kContext];
  const char* ends[kContext];
  std::size_t found = 0;
  for (const char* after = q; found < kContext && after > p; after = starts[found++]) {
    // Back over the line end before `after`: LF, CR LF, CR or, at the end
    // of the text, none.
    const char* text_end = after;
    if (text_end[-1] == '\n') {
      --text_end;
      if (text_end > p && text_end[-1] == '\r') --text_end;
    } else if (text_end[-1] == '\r') {
      --text_end;
    }
    const char* start = text_end;
    while (start > p && start[-1] != '\r' && start[-1] != '\n') --start;
    starts[found] = start;
    ends[found] = after;
  }
  while (found-- > 0) Remember(std::string_view(starts[found], static_cast<std::size_t>(ends[found] - starts[found])));
}

void ConversionDiff::Remember(std::string_view line) {
  before_[before_next_].assign(line);
  before_next_ = (before_next_ + 1) % kContext;
  if (before_count_ < kContext) ++before_count_;
}

// Adds the remembered lines to the hunk as context.
void ConversionDiff::TakeRemembered() {
  for (std::size_t i = 0; i < before_count_; ++i) {
    AddLine(hunk_, ' ', before_[(before_next_ + kContext - before_count_ + i) % kContext]);
  }
  hunk_lines_ += before_count_;
  before_count_ = 0;
}

void ConversionDiff::Unchanged(std::string_view line) {
  if (hunk_open_) TakeChanges();
  if (hunk_open_ && trailing_ < kContext) {
    AddLine(hunk_, ' ', line);
    ++hunk_lines_;
    ++trailing_;
    return;
  }
  Remember(line);
  // More unchanged lines than the context after one change and before
  // the next: the hunk ends, and the next one starts afresh.
  if (hunk_open_ && ++gap_ > kContext) CloseHunk();
}

// Line `number` (from 0) changes from `before` (with its line end) to `after`.
void ConversionDiff::Changed(std::size_t number, std::string_view before, std::string_view after) {
  if (!hunk_open_) {
    hunk_open_ = true;
    hunk_first_ = number + 1 - before_count_;
    hunk_lines_ = 0;
  }
  TakeRemembered();
  AddLine(removed_, '-', before);
  added_ += '+';
  added_ += after;
  added_ += "\r\n";  // as the conversion ends every line
  ++hunk_lines_;
  ++summary_.lines_changed;
  trailing_ = 0;
  gap_ = 0;
  if (hunk_.size() + removed_.size() + added_.size() >= kLargestHunk) CloseHunk();
}

// Adds the changed lines since the last unchanged one to the hunk: as diff
// shows a run of them, all the old lines first, then all the new.
void ConversionDiff::TakeChanges() {
  hunk_ += removed_;
  hunk_ += added_;
  removed_.clear();
  added_.clear();
}

// Writes the open hunk out, after the headers when it is the first.
void ConversionDiff::CloseHunk() {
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

void ConversionDiff::Flush() {
  out_.Write(text_.data(), text_.size());
  text_.clear();
}

std::string SummaryLine(const ConversionSummary& summary) {
  return "foreign-key clauses rewritten: " + std::to_string(summary.clauses_rewritten) +
         ", restrict made No Action: " + std::to_string(summary.restricts_replaced) +
         ", lines kept in the IB 5.11 form: " + std::to_string(summary.lines_kept) +
         ", line ends made CR LF: " + std::to_string(summary.line_ends_changed) + "\n";
}

ConversionSummary WriteConversionDiff(ByteSource& in, std::size_t expected_size, const std::string& name,
                                      ByteSink& out, std::size_t block_size) {
  ConversionDiff diff(name, out);
  WalkLines(in, expected_size, name, {&diff}, block_size);
  return diff.summary();
}

}  // namespace ibconv
