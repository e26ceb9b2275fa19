#include "conversion/script_lines.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "conversion/byte_scan.h"
#include "conversion/script_error.h"

namespace ibconv {
namespace {

/// Gathers lines, each followed by CR LF, into large blocks for a sink, so a
/// script of short lines costs few writes.
class LineBlockWriter {
 public:
  explicit LineBlockWriter(ByteSink& sink)
      : sink_(sink), block_(std::make_unique_for_overwrite<char[]>(kBlockSize)) {}

  /// Adds `line` and its CR LF; a line longer than a block goes out on its own.
  void Line(std::string_view line) {
    if (used_ + line.size() + 2 > kBlockSize) {
      Flush();
      if (line.size() + 2 > kBlockSize) {
        sink_.Write(line.data(), line.size());
        sink_.Write("\r\n", 2);
        return;
      }
    }
    char* out = block_.get() + used_;
    std::memcpy(out, line.data(), line.size());
    out[line.size()] = '\r';
    out[line.size() + 1] = '\n';
    used_ += line.size() + 2;
  }

  /// Writes what is gathered.
  void Flush() {
    if (used_ > 0) sink_.Write(block_.get(), used_);
    used_ = 0;
  }

 private:
  static constexpr std::size_t kBlockSize = 1 << 20;
  ByteSink& sink_;
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
};

}  // namespace

std::size_t ScriptLines::LineEnd(std::size_t begin) const {
  const char* text = text_.data();
  return static_cast<std::size_t>(FindLineEnd(text + begin, text + text_.size()) - text);
}

std::size_t ScriptLines::NextLineStart(std::size_t line_end) const {
  const char* text = text_.data();
  return static_cast<std::size_t>(SkipLineEnd(text + line_end, text + text_.size()) - text);
}

void ScriptLines::SetText(ByteBuffer text) {
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    text.Resize(static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
  }
  Adopt(std::move(text));
}

void ScriptLines::Adopt(ByteBuffer text) {
  Clear();
  text_ = std::move(text);
  const char* const begin = text_.data();
  const char* const end = begin + text_.size();
  for (const char* line = begin; line < end; line = SkipLineEnd(FindLineEnd(line, end), end)) {
    if (loaded_count_ % kLinesPerCheckpoint == 0) checkpoints_.push_back(static_cast<std::uint64_t>(line - begin));
    ++loaded_count_;
  }
  checkpoints_.shrink_to_fit();
  count_ = loaded_count_;
}

void ScriptLines::LoadFromFile(const std::string& path) {
  ByteBuffer text = ReadWholeFile(path);
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    throw NotTextScriptError(path, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
  }
  Adopt(std::move(text));
}

void ScriptLines::Clear() {
  text_ = ByteBuffer();
  loaded_count_ = 0;
  checkpoints_.clear();
  replaced_.clear();
  replaced_text_.Clear();
  count_ = 0;
  cached_index_ = SIZE_MAX;
}

std::size_t ScriptLines::LoadedLineStart(std::size_t index) const {
  std::size_t at;
  std::size_t begin;
  if (cached_index_ <= index && index - cached_index_ < kLinesPerCheckpoint) {
    at = cached_index_;
    begin = cached_begin_;
  } else {
    at = index - index % kLinesPerCheckpoint;
    begin = checkpoints_[index / kLinesPerCheckpoint];
  }
  for (; at < index; ++at) begin = NextLineStart(LineEnd(begin));
  cached_index_ = index;
  cached_begin_ = begin;
  return begin;
}

std::vector<ScriptLines::Replacement>::const_iterator ScriptLines::FirstReplacementFrom(std::size_t index) const {
  // Lines are mostly replaced and looked at in order: the last one first.
  if (replaced_.empty() || replaced_.back().index < index) return replaced_.end();
  if (replaced_.back().index == index) return replaced_.end() - 1;
  return std::lower_bound(replaced_.begin(), replaced_.end(), index,
                          [](const Replacement& r, std::size_t i) { return r.index < i; });
}

std::string_view ScriptLines::View(std::size_t index) const {
  if (index >= count_) throw ListIndexError(index);
  if (auto replaced = FirstReplacementFrom(index); replaced != replaced_.end() && replaced->index == index) {
    return replaced->text;
  }
  const std::size_t begin = LoadedLineStart(index);
  return std::string_view(text_.data() + begin, LineEnd(begin) - begin);
}

void ScriptLines::Put(std::size_t index, std::string_view line) {
  if (index >= count_) throw ListIndexError(index);
  Store(index, line);
}

void ScriptLines::Add(std::string_view line) {
  Store(count_, line);
  ++count_;
}

void ScriptLines::Store(std::size_t index, std::string_view line) {
  auto replaced = replaced_.begin() + (FirstReplacementFrom(index) - replaced_.begin());
  if (replaced != replaced_.end() && replaced->index == index) {
    replaced->text = replaced_text_.Store(line, replaced->text);
  } else {
    replaced_.insert(replaced, Replacement{index, replaced_text_.Store(line)});
  }
}

std::size_t ScriptLines::NextLineContaining(std::size_t from, const NoCaseNeedle& needle) const {
  // Loaded lines are searched in the buffer as a whole: the pattern holds no
  // line end, so a hit lies inside one line and every line before it misses.
  const bool whole_buffer_search =
      needle.folded().find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
  const std::string_view text(text_.data(), text_.size());
  auto replaced = FirstReplacementFrom(from);
  std::size_t hit = 0;
  bool hit_known = false;
  std::size_t begin = from < loaded_count_ ? LoadedLineStart(from) : 0;
  for (std::size_t index = from; index < count_; ++index) {
    const bool is_replaced = replaced != replaced_.end() && replaced->index == index;
    if (index >= loaded_count_) {  // added lines only from here on
      if (needle.FindIn(replaced++->text) != std::string_view::npos) return index;
      continue;
    }
    const std::size_t end = LineEnd(begin);
    bool found;
    if (is_replaced) {
      found = needle.FindIn(replaced++->text) != std::string_view::npos;
    } else if (!whole_buffer_search) {
      found = needle.FindIn(text.substr(begin, end - begin)) != std::string_view::npos;
    } else {
      if (!hit_known || hit < begin) {
        hit = std::min(needle.FindIn(text, begin), text.size());
        hit_known = true;
      }
      found = hit < end;
    }
    if (found) {
      cached_index_ = index;  // the caller looks at this line next
      cached_begin_ = begin;
      return index;
    }
    begin = NextLineStart(end);
  }
  return count_;
}

void ScriptLines::WriteTo(ByteSink& sink) const {
  LineBlockWriter out(sink);
  auto replaced = replaced_.begin();
  const char* line = text_.data();
  const char* const text_end = line + text_.size();
  for (std::size_t index = 0; index < count_; ++index) {
    const char* line_end = index < loaded_count_ ? FindLineEnd(line, text_end) : line;
    if (replaced != replaced_.end() && replaced->index == index) {
      out.Line(replaced++->text);
    } else {
      out.Line(std::string_view(line, static_cast<std::size_t>(line_end - line)));
    }
    line = SkipLineEnd(line_end, text_end);
  }
  out.Flush();
}

void ScriptLines::SaveToFile(const std::string& path) const {
  WriteFileSafely(path, [this](ByteSink& sink) { WriteTo(sink); });
}

}  // namespace ibconv
