#include "conversion/script_lines.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>

#include "conversion/byte_scan.h"
#include "conversion/line_block_writer.h"
#include "conversion/script_error.h"

namespace ibconv {
inline std::size_t ScriptLines::LineEnd(std::size_t begin) const {
  const char* text = text_.data();
  return static_cast<std::size_t>(FindLineEnd(text + begin, text + text_.size()) - text);
}

inline std::size_t ScriptLines::NextLineStart(std::size_t line_end) const {
  const char* text = text_.data();
  return static_cast<std::size_t>(SkipLineEnd(text + line_end, text + text_.size()) - text);
}

void ScriptLines::SetText(ByteBuffer text) {
  if (const std::optional<std::size_t> nul = Adopt(text)) {
    text.Resize(*nul);
    Adopt(text);
  }
}

std::optional<std::size_t> ScriptLines::Adopt(ByteBuffer& text) {
  // The lines are indexed aside first, so that a refused text leaves the list
  // as it was.
  std::vector<std::uint64_t> checkpoints;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  std::size_t line_ends = 0;
  // Line 64k starts after the 64k-th line end, unless that end is the text's.
  auto count_line_end = [&](const char* at) {
    if (++line_ends % kLinesPerCheckpoint == 0 && at + 1 < end) {
      checkpoints.push_back(static_cast<std::uint64_t>(at + 1 - begin));
    }
  };
  if (begin != end) checkpoints.push_back(0);
  const char* p = begin;
  for (; end - p > kLineEndMaskWidth; p += kLineEndMaskWidth) {
    if (HasNulByte(p)) break;  // found to the byte below
    std::uint64_t mask = LineEndMask(p);
    const auto in_chunk = static_cast<std::size_t>(CountBits(mask));
    if (line_ends % kLinesPerCheckpoint + in_chunk < kLinesPerCheckpoint) {
      line_ends += in_chunk;  // no checkpoint in this chunk
      continue;
    }
    for (; mask != 0; mask &= mask - 1) count_line_end(p + LowestBit(mask));
  }
  for (; p < end && *p != '\0'; ++p) {
    if (EndsLineAt(p, end)) count_line_end(p);
  }
  if (p != end) return static_cast<std::size_t>(p - begin);  // at a NUL byte

  Clear();
  text_ = std::move(text);
  checkpoints_ = std::move(checkpoints);
  checkpoints_.shrink_to_fit();
  // A last line without a line end is a line too.
  loaded_count_ = line_ends + (begin != end && !EndsLineAt(end - 1, end) ? 1 : 0);
  count_ = loaded_count_;
  return std::nullopt;
}

void ScriptLines::LoadFromFile(const std::string& path) {
  std::optional<FileVersion> version;
  ByteBuffer text = ReadWholeFile(path, &version);
  if (const std::optional<std::size_t> nul = Adopt(text)) {
    // A mapped file cut short while it is scanned shows zeros where its end
    // was: that it changed is the cause to report.
    text.CheckSourceUnchanged();
    throw NotTextScriptError(path, *nul);
  }
  loaded_version_ = version;
}

void ScriptLines::Clear() {
  loaded_version_.reset();
  text_ = ByteBuffer();
  loaded_count_ = 0;
  checkpoints_.clear();
  records_prefault_ = BackgroundPrefault();  // the next load may move the room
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

std::vector<ScriptLines::Replacement, LargePageAllocator<ScriptLines::Replacement>>::const_iterator
ScriptLines::FirstReplacementFrom(std::size_t index) const {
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
    return;
  }
  if (replaced_.empty()) {
    // Room for one line in four up front: room never touched costs address
    // space only, while growing copies every record into fresh memory.
    replaced_.reserve(loaded_count_ / 4 + 16);
    replaced = replaced_.end();
  }
  if (replaced_.size() == replaced_.capacity()) records_prefault_ = BackgroundPrefault();  // the room moves
  replaced_.insert(replaced, Replacement{index, replaced_text_.Store(line)});
  PrefaultRecordsAhead();
}

void ScriptLines::PrefaultRecordsAhead() {
  const auto room = reinterpret_cast<const char*>(replaced_.data());
  const std::size_t room_size = replaced_.capacity() * sizeof(Replacement);
  if (room_size < 2 * kLargePageSize) return;
  if (room != records_room_) {
    // New room: its first large page is mapped in by the first records.
    records_room_ = room;
    records_prefaulted_ = kLargePageSize;
  }
  const std::size_t used = replaced_.size() * sizeof(Replacement);
  if (used + kLargePageSize < records_prefaulted_ || records_prefaulted_ >= room_size) return;
  const std::size_t next = std::min(records_prefaulted_ + kLargePageSize, room_size);
  records_prefault_ = BackgroundPrefault(const_cast<char*>(room) + records_prefaulted_, next - records_prefaulted_);
  records_prefaulted_ = next;
}

std::size_t ScriptLines::NextLineContaining(std::size_t from, const NoCaseNeedle& needle) const {
  auto replaced = FirstReplacementFrom(from);
  std::size_t index = from;
  // Loaded lines hold no CR, LF or NUL, so a pattern with one of them can
  // only be in a replaced line. Otherwise the loaded text is searched as a
  // whole: a hit lies inside one line, and every line before it misses.
  const bool loaded_lines_can_match =
      needle.folded().find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
  if (loaded_lines_can_match && index < loaded_count_) {
    const std::string_view text(text_.data(), text_.size());
    const char* const end = text.data() + text.size();
    std::size_t begin = LoadedLineStart(index);
    std::size_t hit = needle.FindIn(text, begin);
    while (index < loaded_count_ && hit != std::string_view::npos) {
      const std::size_t next_replaced = replaced != replaced_.end() ? replaced->index : SIZE_MAX;
      if (index == next_replaced) {
        // The line's text is the replacement; a hit in its old text does not count.
        if (needle.FindIn(replaced->text) != std::string_view::npos) return index;
        ++replaced;
        ++index;
        begin = NextLineStart(LineEnd(begin));
        if (hit < begin) hit = needle.FindIn(text, begin);
        continue;
      }
      const char* const hit_at = text.data() + hit;
      const std::size_t hit_index = index + CountLineEnds(text.data() + begin, hit_at, end);
      if (hit_index < next_replaced) {
        const char* line = hit_at;
        while (line > text.data() + begin && line[-1] != '\r' && line[-1] != '\n') --line;
        cached_index_ = hit_index;  // the caller looks at this line next
        cached_begin_ = static_cast<std::size_t>(line - text.data());
        return hit_index;
      }
      index = next_replaced;  // a replaced line comes first
      if (index < loaded_count_) begin = LoadedLineStart(index);
    }
  }
  // Only replaced lines are left that may hold the pattern.
  for (; replaced != replaced_.end(); ++replaced) {
    if (replaced->index >= index && needle.FindIn(replaced->text) != std::string_view::npos) {
      return replaced->index;
    }
  }
  return count_;
}

void ScriptLines::WriteTo(ByteSink& sink) const {
  try {
    WriteLinesTo(sink);
  } catch (const ScriptError&) {
    // A mapped script cut short makes a write from its text fail; that it
    // changed is the cause to report.
    text_.CheckSourceUnchanged();
    throw;
  }
  // Nothing may come of a text that changed while it was being written out.
  text_.CheckSourceUnchanged();
}

void ScriptLines::WriteLinesTo(ByteSink& sink) const {
  // The loaded text with CR LF line ends, give or take the replaced lines.
  LineBlockWriter out(sink, text_.size() + text_.size() / 16 + 2 * count_);
  auto replaced = replaced_.begin();
  const char* line = text_.data();
  const char* const text_end = line + text_.size();
  std::size_t index = 0;
  while (index < count_) {
    const std::size_t next_replaced = replaced != replaced_.end() ? replaced->index : count_;
    if (index < next_replaced) {  // loaded lines only, up to the next replaced one
      line = out.LinesOf(line, text_end, next_replaced - index);
      index = next_replaced;
      continue;
    }
    out.Line(replaced++->text);
    if (index < loaded_count_) line = SkipLineEnd(FindLineEnd(line, text_end), text_end);
    ++index;
  }
  out.Finish();
}

void ScriptLines::SaveToFile(const std::string& path, const BeforeRename& before_rename) const {
  WriteFileSafely(path, [this](ByteSink& sink) { WriteTo(sink); }, before_rename);
}

}  // namespace ibconv
