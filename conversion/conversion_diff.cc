#include "conversion/conversion_diff.h"

#include <utility>

#include "conversion/byte_scan.h"

namespace ibconv {
namespace {

// A hunk body this large is written out even while its changes go on.
constexpr std::size_t kLargestHunk = 1 << 20;
// Output gathered before it goes to the sink.
constexpr std::size_t kOutputBlock = 64 << 10;

// `line`, one line and its own line end, split into its text and that end.
std::pair<std::string_view, std::string_view> SplitLineEnd(std::string_view line) {
  const std::size_t ending = line.ends_with("\r\n") ? 2 : line.ends_with('\n') || line.ends_with('\r') ? 1 : 0;
  return {line.substr(0, line.size() - ending), line.substr(line.size() - ending)};
}

// What diff -u prints after a line's text for its line end `ending`: itself,
// a lone CR with an LF (one line a line), or that there is none.
std::string_view PrintedLineEnd(std::string_view ending) {
  if (ending.empty()) return "\n\\ No newline at end of file\n";
  return ending == "\r" ? "\r\n" : ending;
}

// Adds `line`, which holds its own line end, marked, as diff -u prints it.
void AddLine(std::string& text, char mark, std::string_view line) {
  text += mark;
  if (line.ends_with('\n')) {  // the usual line end, printed as it is
    text += line;
    return;
  }
  const auto [body, ending] = SplitLineEnd(line);
  text += body;
  text += PrintedLineEnd(ending);
}

// The line that sums `summary` up; the lines mended and those that need a look are named when there are some.
std::string SummaryLine(const ConversionSummary& summary) {
  return "foreign-key clauses rewritten: " + std::to_string(summary.clauses_rewritten) +
         ", restrict made No Action: " + std::to_string(summary.restricts_replaced) +
         ", lines kept in the IB 5.11 form: " + std::to_string(summary.lines_kept) +
         ", line ends made CR LF: " + std::to_string(summary.line_ends_changed) +
         (summary.lines_mended > 0 ? ", lines mended: " + std::to_string(summary.lines_mended) : "") +
         (summary.lines_that_need_a_look > 0
              ? ", lines that need a look: " + std::to_string(summary.lines_that_need_a_look)
              : "") +
         "\n";
}

}  // namespace

void ConversionDiff::Read(const MaskedText& text) {
  if (text.ruled) return;  // counted by Ruled
  crlf_count_ += text.Count([](const SqlWindow& window) { return window.line_ends & ~window.bare_line_ends; });
}

void ConversionDiff::Untouched(const char* p, const char* stop, const LineKeeper& keeper) {
  keeper_ = &keeper;
  // The first few lines after a change belong to its hunk; the rest are
  // passed over but for the last few, context for a change to come.
  while (p < stop && hunk_open()) {
    const char* const next = SkipLineEnd(FindLineEnd(p, stop), stop);
    Unchanged(std::string_view(p, static_cast<std::size_t>(next - p)));
    p = next;
  }
  PassOver(p, stop);
}

void ConversionDiff::Ruled(const RuledLine& ruled, const LineKeeper& keeper) {
  keeper_ = &keeper;
  const LineEdit& edit = ruled.edit;
  crlf_count_ += ruled.line_end == "\r\n";
  summary_.clauses_rewritten += edit.key_rewritten;
  summary_.lines_kept += edit.holds_key && !edit.key_rewritten;
  summary_.restricts_replaced += static_cast<std::size_t>(edit.restricts);
  summary_.lines_mended += ruled.mended;
  // The line as read is followed by its line end in the text.
  const std::string_view line(ruled.text.data(), ruled.text.size() + ruled.line_end.size());
  if (edit.splice_count > 0) {
    Changed(ruled.number, line, edit);
  } else {
    Unchanged(line);
  }
}

void ConversionDiff::Finish(std::size_t lines) {
  if (hunk_open()) CloseHunk();
  summary_.line_ends_changed = lines - crlf_count_;
  if (findings_ != nullptr) summary_.lines_that_need_a_look = findings_->count();
  text_ += SummaryLine(summary_);
  Flush();
}

// Keeps the last kContext of the unchanged lines of [p, q), q a line start
// or the end of the text, as context for a hunk to come.
void ConversionDiff::PassOver(const char* p, const char* q) {
  const char* start = q;
  for (std::size_t found = 0; found < kContext && start > p; ++found) {
    // Back over the line end before: LF, CR LF, CR or, at the end of the text, none.
    if (start[-1] == '\n') --start;
    if (start > p && start[-1] == '\r') --start;
    while (start > p && start[-1] != '\r' && start[-1] != '\n') --start;
  }
  while (start < q) {
    const char* const next = SkipLineEnd(FindLineEnd(start, q), q);
    Remember(std::string_view(start, static_cast<std::size_t>(next - start)));
    start = next;
  }
}

void ConversionDiff::Remember(std::string_view line) {
  Piece& slot = before_[before_next_];
  const bool long_line = line.size() >= kOutputBlock;
  slot.copy.assign(long_line ? std::string_view() : line);
  slot.kept = long_line ? keeper_->Keep(line) : KeptText();
  before_next_ = (before_next_ + 1) % kContext;
  if (before_count_ < kContext) ++before_count_;
}

void ConversionDiff::TakeRemembered() {
  for (std::size_t i = 0; i < before_count_; ++i) {
    Piece& line = before_[(before_next_ + kContext - before_count_ + i) % kContext];
    if (line.kept.holder != nullptr) {
      AddLongContext(std::move(line.kept));  // which leaves it holding nothing
    } else {
      AddContext(line.copy);
    }
  }
  hunk_lines_ += before_count_;
  before_count_ = 0;
}

void ConversionDiff::Unchanged(std::string_view line) {
  if (hunk_open()) TakeChanges();
  if (hunk_open() && trailing_ < kContext) {
    AddContext(line);
    ++hunk_lines_;
    ++trailing_;
    return;
  }
  // More unchanged lines than the contexts of two changes: the hunk ends, the next starts afresh.
  if (hunk_open() && before_count_ == kContext) CloseHunk();
  Remember(line);
}

// Line `number` (from 0), `line` with its line end, changes by `edit`.
void ConversionDiff::Changed(std::size_t number, std::string_view line, const LineEdit& edit) {
  if (!hunk_open()) hunk_first_ = number + 1 - before_count_;
  TakeRemembered();
  ++hunk_lines_;
  // The headers, before the first hunk.
  if (summary_.lines_changed++ == 0) text_.append("--- ").append(name_).append("\n+++ ").append(name_).append("\n");
  trailing_ = 0;
  if (line.size() >= kLargestHunk) {
    CloseHunk(line, &edit);
    return;
  }
  AddLine(removed_, '-', line);
  added_ += '+';
  ForEachEditedPiece(SplitLineEnd(line).first, edit, [this](std::string_view piece) { added_ += piece; });
  added_ += "\r\n";  // as the conversion ends every line
  if (hunk_size_ + removed_.size() + added_.size() >= kLargestHunk) CloseHunk();
}

// Adds the changes since the last unchanged line to the hunk: as diff shows
// a run of them, the old lines first, then the new.
void ConversionDiff::TakeChanges() {
  AddToHunk(removed_);
  AddToHunk(added_);
  removed_.clear();
  added_.clear();
}

void ConversionDiff::AddContext(std::string_view line) {
  if (line.size() >= kOutputBlock) {
    AddLongContext(keeper_->Keep(line));
    return;
  }
  std::string& lines = hunk_.back().copy;
  const std::size_t size = lines.size();
  AddLine(lines, ' ', line);
  hunk_size_ += lines.size() - size;
}

// Adds a long `line` to the hunk as context, marked as it is written, not copied.
void ConversionDiff::AddLongContext(KeptText line) {
  const auto [text, ending] = SplitLineEnd(line.text);
  hunk_size_ += 1 + text.size() + PrintedLineEnd(ending).size();
  hunk_.push_back({std::string(), std::move(line)});  // the lines after it go on in its copy
}

// Adds marked lines to the hunk: a few are copied, a long run taken over whole.
void ConversionDiff::AddToHunk(std::string& lines) {
  hunk_size_ += lines.size();
  if (lines.size() < kOutputBlock) {
    hunk_.back().copy += lines;
    return;
  }
  hunk_.push_back({std::move(lines), KeptText()});  // TakeChanges clears what is left
  hunk_.emplace_back();  // the piece short lines go on in
}

// Writes the open hunk out; with `last_line`, changed by `last_edit`, last, written from where it lies.
void ConversionDiff::CloseHunk(std::string_view last_line, const LineEdit* last_edit) {
  if (last_edit == nullptr) TakeChanges();
  // Both sides span the same lines; diff leaves out a length of 1.
  std::string range = std::to_string(hunk_first_);
  if (hunk_lines_ != 1) range.append(",").append(std::to_string(hunk_lines_));
  text_.append("@@ -").append(range).append(" +").append(range).append(" @@\n");
  for (const Piece& piece : hunk_) {
    if (piece.kept.holder != nullptr) WriteMarked(' ', piece.kept.text);
    Write(piece.copy);
  }
  if (last_edit != nullptr) {
    const std::string_view text = SplitLineEnd(last_line).first;
    Write(removed_);
    WriteMarked('-', last_line);
    Write(added_);
    text_ += '+';
    ForEachEditedPiece(text, *last_edit, [this](std::string_view piece) { Write(piece); });
    text_ += "\r\n";  // as the conversion ends every line
    removed_.clear();
    added_.clear();
  }
  hunk_.resize(1);
  hunk_.front().copy.clear();
  hunk_size_ = 0;
  hunk_lines_ = 0;
  if (text_.size() >= kOutputBlock) Flush();
}

// Adds `text` to the output; a long one goes out as it is, not copied.
void ConversionDiff::Write(std::string_view text) {
  if (text.size() < kOutputBlock) {
    text_ += text;
    return;
  }
  Flush();
  out_.Write(text.data(), text.size());
}

// Writes `line`, with its line end, marked as diff -u prints it.
void ConversionDiff::WriteMarked(char mark, std::string_view line) {
  const auto [text, ending] = SplitLineEnd(line);
  text_ += mark;
  Write(text);
  text_ += PrintedLineEnd(ending);
}

void ConversionDiff::Flush() {
  out_.Write(text_.data(), text_.size());
  text_.clear();
}

}  // namespace ibconv
