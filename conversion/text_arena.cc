#include "conversion/text_arena.h"

#include <algorithm>
#include <cstring>

namespace ibconv {

void TextArena::FreeChunk::operator()(char* chunk) const { FreeBlock(chunk); }

std::string_view TextArena::Store(std::string_view text, std::string_view previous) {
  if (!previous.empty() && previous.data() + previous.size() == free_) {
    free_ = const_cast<char*>(previous.data());  // it lies in the last chunk, at its end
  }
  if (text.size() > static_cast<std::size_t>(end_ - free_)) {
    // A new chunk; the old ones stay, so `text` is still readable. Chunks
    // double up to one large page: a small script needs little room, and a
    // large one costs a page fault per large page.
    const std::size_t chunk_size = chunks_.empty() ? kFirstChunkSize : std::min(2 * chunk_size_, kLargePageSize);
    const std::size_t size = std::max(chunk_size, text.size());
    std::unique_ptr<char, FreeChunk> chunk;
    if (spare_ && size == kLargePageSize) {
      spare_prefault_ = BackgroundPrefault();  // waits until it is mapped in
      chunk = std::move(spare_);
    } else {
      chunk.reset(static_cast<char*>(AllocateBlock(size)));
    }
    // Only for an arena already grown large: a spare costs a large page more.
    if (chunk_size == kLargePageSize && chunks_.size() >= kChunksBeforeSpare && !spare_) {
      spare_.reset(static_cast<char*>(AllocateBlock(kLargePageSize)));
      spare_prefault_ = BackgroundPrefault(spare_.get(), kLargePageSize);
    }
    chunks_.push_back(std::move(chunk));
    chunk_size_ = chunk_size;
    free_ = chunks_.back().get();
    end_ = free_ + size;
  }
  char* copy = free_;
  if (!text.empty()) std::memmove(copy, text.data(), text.size());  // may overlap `previous`
  free_ += text.size();
  return std::string_view(copy, text.size());
}

void TextArena::Clear() {
  spare_prefault_ = BackgroundPrefault();
  spare_.reset();
  chunks_.clear();
  chunk_size_ = 0;
  free_ = nullptr;
  end_ = nullptr;
}

}  // namespace ibconv
