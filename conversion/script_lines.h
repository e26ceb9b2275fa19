// The script in memory: a list of lines, read from and written to files.
#ifndef IBCONV_CONVERSION_SCRIPT_LINES_H_
#define IBCONV_CONVERSION_SCRIPT_LINES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/case_fold.h"
#include "conversion/file_io.h"
#include "conversion/large_pages.h"
#include "conversion/text_arena.h"

namespace ibconv {

/// An ordered list of lines: byte strings holding no line end.
///
/// A loaded script stays in the one buffer it was read into (or, when large,
/// in its file's mapping: see MappedFile); the list keeps only every 64th
/// line's start and finds the others by scanning, and lines that were replaced
/// or added are kept beside it, their texts in one more buffer. So a large
/// script costs little more memory than its own size.
///
/// Reading splits at CR, LF or CR LF: each ends exactly one line, a line end at
/// the very end adds no empty line. Writing ends every line with CR LF.
class ScriptLines {
 public:
  ScriptLines() = default;
  ScriptLines(const ScriptLines&) = delete;
  ScriptLines& operator=(const ScriptLines&) = delete;

  /// Number of lines.
  std::size_t Count() const { return count_; }

  /// A copy of line `index`; throws "List index out of bounds (<index>)".
  std::string Get(std::size_t index) const { return std::string(View(index)); }

  /// Line `index` without copying, valid until the list next changes; throws
  /// like Get.
  std::string_view View(std::size_t index) const;

  /// Replaces line `index`; throws like Get.
  void Put(std::size_t index, std::string_view line);

  /// Removes all lines.
  void Clear();

  /// Appends a line.
  void Add(std::string_view line);

  /// Replaces the content with the lines of `text` (see the class comment).
  /// A NUL byte ends the text: it and all after it are dropped.
  void SetText(ByteBuffer text);

  /// Replaces the content with the lines of the file at `path`. Throws "Cannot
  /// open file <path>", or "File <path> is not a text script (NUL byte at
  /// offset <n>)" for a file holding a NUL byte; the list is then unchanged.
  void LoadFromFile(const std::string& path);

  /// Writes every line followed by CR LF into `sink`. Throws "File <path>
  /// changed while it was being read" when the script's file was mapped and
  /// has changed since it was loaded (see ReadWholeFile).
  void WriteTo(ByteSink& sink) const;

  /// Writes the lines to the file at `path`, replacing it safely (see
  /// WriteFileSafely, which calls `before_rename`). Throws "Cannot create file
  /// <path>" or "Stream write error".
  void SaveToFile(const std::string& path, const BeforeRename& before_rename = {}) const;

  /// The version of the file last loaded, when it was a regular file.
  const std::optional<FileVersion>& loaded_version() const { return loaded_version_; }

  /// Index of the first line at or after `from` that contains `needle` in any
  /// case; Count() when none does.
  std::size_t NextLineContaining(std::size_t from, const NoCaseNeedle& needle) const;

 private:
  // A line put or added since loading, with its text in replaced_text_.
  struct Replacement {
    std::size_t index;
    std::string_view text;
  };

  static constexpr std::size_t kLinesPerCheckpoint = 64;

  /// Takes `text` as the whole content, unless it holds a NUL byte: then
  /// leaves both as they are and returns the offset of the first.
  std::optional<std::size_t> Adopt(ByteBuffer& text);
  /// WriteTo, but for the check that a mapped file is unchanged.
  void WriteLinesTo(ByteSink& sink) const;
  /// Makes `line` the text of line `index`, which may be one past the end.
  void Store(std::size_t index, std::string_view line);
  /// Has the room of replaced_ mapped in a large page ahead of the records.
  void PrefaultRecordsAhead();
  /// Start of loaded line `index` (< loaded_count_) in text_.
  std::size_t LoadedLineStart(std::size_t index) const;
  /// End of the loaded line starting at `begin`.
  std::size_t LineEnd(std::size_t begin) const;
  /// Start of the loaded line after the one that ends at `line_end`.
  std::size_t NextLineStart(std::size_t line_end) const;
  /// The first replacement of a line at or after `index`.
  std::vector<Replacement, LargePageAllocator<Replacement>>::const_iterator FirstReplacementFrom(std::size_t index) const;

  ByteBuffer text_;
  std::optional<FileVersion> loaded_version_;
  std::size_t loaded_count_ = 0;            // lines in text_
  std::vector<std::uint64_t> checkpoints_;  // start of every 64th loaded line
  // Lines put or added since loading, by index; their texts are kept
  // together, with no allocation per line.
  std::vector<Replacement, LargePageAllocator<Replacement>> replaced_;
  TextArena replaced_text_;
  // The part of replaced_'s room mapped in ahead of need, while the part
  // before it fills; after replaced_, so that it goes first.
  BackgroundPrefault records_prefault_;
  const char* records_room_ = nullptr;
  std::size_t records_prefaulted_ = 0;  // bytes of records_room_
  std::size_t count_ = 0;

  // The last loaded line looked up, so walking the list in order costs one
  // step per line.
  mutable std::size_t cached_index_ = SIZE_MAX;
  mutable std::size_t cached_begin_ = 0;
};

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_SCRIPT_LINES_H_
