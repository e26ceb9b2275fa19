// Storage for many short texts without an allocation per text.
#ifndef IBCONV_CONVERSION_TEXT_ARENA_H_
#define IBCONV_CONVERSION_TEXT_ARENA_H_

#include <cstddef>
#include <memory>
#include <string_view>

#include <vector>

#include "conversion/large_pages.h"

namespace ibconv {

/// Texts copied into large chunks; a stored text never moves, and all of them
/// go together.
class TextArena {
 public:
  /// Copies `text` in and returns the copy, valid until Clear. When `previous`
  /// (an earlier result) is the last text stored, its room is used again, so
  /// a text replaced edit after edit costs no more room than its last version.
  /// `text` may be a view of stored text, `previous` included.
  std::string_view Store(std::string_view text, std::string_view previous = {});

  /// Drops every text.
  void Clear();

 private:
  // Gives back a chunk from AllocateBlock.
  struct FreeChunk {
    void operator()(char* chunk) const;
  };

  static constexpr std::size_t kFirstChunkSize = std::size_t{16} << 10;
  // Chunks double from 16 KB to a large page in eight steps; two large chunks
  // more come only with a script of some tens of megabytes, beside which a
  // spare large page is little.
  static constexpr std::size_t kChunksBeforeSpare = 10;

  std::vector<std::unique_ptr<char, FreeChunk>> chunks_;
  // Once chunks are a large page, the next one is made ready while the last
  // is filled.
  std::unique_ptr<char, FreeChunk> spare_;
  BackgroundPrefault spare_prefault_;  // after the chunks: it goes first
  std::size_t chunk_size_ = 0;  // of the last chunk, unless a long text made it longer
  char* free_ = nullptr;  // the first unused byte of the last chunk
  char* end_ = nullptr;   // the end of the last chunk
};

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_TEXT_ARENA_H_
