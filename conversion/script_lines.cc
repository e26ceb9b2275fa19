#include "conversion/script_lines.h"

#include <algorithm>
#include <cstring>

#include "conversion/script_error.h"

namespace ibconv {

std::size_t ScriptLines::NextByte::From(const ByteBuffer& text, std::size_t from) {
  if (from < searched_from || from > found) {
    const void* hit = from < text.size()
                          ? std::memchr(text.data() + from, byte, text.size() - from)
                          : nullptr;
    searched_from = from;
    found = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data())
                : text.size();
  }
  return found;
}

std::size_t ScriptLines::LineEnd(std::size_t begin) const {
  return std::min(next_cr_.From(text_, begin), next_lf_.From(text_, begin));
}

std::size_t ScriptLines::NextLineStart(std::size_t line_end) const {
  const std::size_t size = text_.size();
  if (line_end >= size) return size;
  std::size_t next = line_end + 1;  // past the CR or LF that ended the line
  if (text_.data()[line_end] == '\r' && next < size && text_.data()[next] == '\n') ++next;
  return next;
}

void ScriptLines::SetText(ByteBuffer text) {
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    text.Resize(static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
  }
  Clear();
  text_ = std::move(text);
  std::size_t begin = 0;
  while (begin < text_.size()) {
    if (loaded_count_ % kLinesPerCheckpoint == 0) checkpoints_.push_back(begin);
    ++loaded_count_;
    begin = NextLineStart(LineEnd(begin));
  }
  checkpoints_.shrink_to_fit();
  count_ = loaded_count_;
}

void ScriptLines::LoadFromFile(const std::string& path) {
  ByteBuffer text = ReadWholeFile(path);
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    throw NotTextScriptError(path, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
  }
  SetText(std::move(text));
}

void ScriptLines::Clear() {
  text_ = ByteBuffer();
  loaded_count_ = 0;
  checkpoints_.clear();
  replaced_.clear();
  count_ = 0;
  cached_index_ = SIZE_MAX;
  next_cr_ = NextByte{'\r'};
  next_lf_ = NextByte{'\n'};
}

ScriptLines::Span ScriptLines::LoadedLine(std::size_t index) const {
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
  return Span{begin, LineEnd(begin)};
}

std::string_view ScriptLines::View(std::size_t index) const {
  if (index >= count_) throw ListIndexError(index);
  if (auto replaced = replaced_.find(index); replaced != replaced_.end()) return replaced->second;
  Span span = LoadedLine(index);
  return std::string_view(text_.data() + span.begin, span.end - span.begin);
}

void ScriptLines::Put(std::size_t index, std::string_view line) {
  if (index >= count_) throw ListIndexError(index);
  std::string copy(line);  // `line` may be a view of the entry being replaced
  replaced_[index] = std::move(copy);
}

void ScriptLines::Add(std::string_view line) {
  replaced_.emplace(count_, std::string(line));
  ++count_;
}

std::size_t ScriptLines::NextLineContaining(std::size_t from, const NoCaseNeedle& needle) const {
  // Loaded lines are searched in the buffer as a whole: the pattern holds no
  // line end, so a hit lies inside one line and every line before it misses.
  const bool whole_buffer_search =
      needle.folded().find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
  const std::string_view text(text_.data(), text_.size());
  auto replaced = replaced_.lower_bound(from);
  std::size_t hit = 0;
  bool hit_known = false;
  std::size_t begin = from < loaded_count_ ? LoadedLine(from).begin : 0;
  for (std::size_t index = from; index < count_; ++index) {
    if (replaced != replaced_.end() && replaced->first == index) {
      if (needle.FindIn(replaced->second) != std::string_view::npos) return index;
      ++replaced;
    } else {
      std::size_t end = LineEnd(begin);
      if (!whole_buffer_search) {
        if (needle.FindIn(text.substr(begin, end - begin)) != std::string_view::npos) return index;
      } else {
        if (!hit_known || hit < begin) {
          hit = std::min(needle.FindIn(text, begin), text.size());
          hit_known = true;
        }
        if (hit < end) return index;
      }
    }
    if (index < loaded_count_ && index + 1 < loaded_count_) begin = NextLineStart(LineEnd(begin));
  }
  return count_;
}

void ScriptLines::WriteTo(ByteSink& sink) const {
  // Lines are gathered into large blocks, so a script of short lines costs few
  // writes; a line longer than a block goes out on its own.
  constexpr std::size_t kBlockSize = 1 << 20;
  std::string block;
  block.reserve(kBlockSize);
  auto emit = [&](std::string_view line) {
    if (block.size() + line.size() + 2 > kBlockSize && !block.empty()) {
      sink.Write(block.data(), block.size());
      block.clear();
    }
    if (line.size() + 2 > kBlockSize) {
      sink.Write(line.data(), line.size());
      sink.Write("\r\n", 2);
      return;
    }
    block.append(line);
    block.append("\r\n", 2);
  };
  auto replaced = replaced_.begin();
  std::size_t begin = 0;
  for (std::size_t index = 0; index < count_; ++index) {
    std::size_t end = index < loaded_count_ ? LineEnd(begin) : begin;
    if (replaced != replaced_.end() && replaced->first == index) {
      emit(replaced->second);
      ++replaced;
    } else {
      emit(std::string_view(text_.data() + begin, end - begin));
    }
    if (index < loaded_count_) begin = NextLineStart(end);
  }
  if (!block.empty()) sink.Write(block.data(), block.size());
}

void ScriptLines::SaveToFile(const std::string& path) const {
  WriteFileSafely(path, [this](ByteSink& sink) { WriteTo(sink); });
}

}  // namespace ibconv
