#include "conversion/whole_lines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <utility>

#include "conversion/script_error.h"

namespace ibconv {
namespace {

/// The end of the last whole line in [begin, end) (a CR last may be half a CR LF), else `begin`; `end` when
/// `at_end`. [begin, from) holds no line end.
const char* EndOfWholeLines(const char* begin, const char* from, const char* end, bool at_end) {
  if (at_end) return end;
  const char* p = end;
  if (p != from && p[-1] == '\r') --p;
  while (p != from && p[-1] != '\r' && p[-1] != '\n') --p;
  return p == from ? begin : p;
}

// The least room read into, when a script is expected to be smaller.
constexpr std::size_t kSmallestRoom = 4 << 10;

}  // namespace

// Room for a block and the start of a line held over from the last, grown by
// realloc (which need not copy a large block) for a line longer than the room.
class LineRoom {
 public:
  explicit LineRoom(std::size_t capacity) { Grow(capacity); }
  char* data() { return data_.get(); }
  std::size_t capacity() const { return capacity_; }
  void Grow(std::size_t capacity) {
    void* grown = std::realloc(data_.get(), capacity);
    if (grown == nullptr) throw std::bad_alloc();
    data_.release();
    data_.reset(static_cast<char*>(grown));
    capacity_ = capacity;
  }

 private:
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  std::unique_ptr<char, Free> data_;
  std::size_t capacity_ = 0;
};

WholeLinesReader::WholeLinesReader(ByteSource& in, std::size_t expected_size, std::size_t block_size)
    : in_(in),
      // A small script needs no more room than its size (and a line end past it).
      block_(std::min(block_size, std::max(expected_size + 1, kSmallestRoom))),
      room_(std::make_shared<LineRoom>(block_)) {}

KeptText WholeLinesReader::Keep(std::string_view text) const {
  const std::less_equal<const char*> not_after;
  const bool in_room = not_after(room_->data(), text.data()) &&
                       not_after(text.data() + text.size(), room_->data() + room_->capacity());
  if (text.size() <= block_ || !in_room) {
    auto copy = std::make_shared<const std::string>(text);
    return KeptText{copy, *copy};
  }
  return KeptText{std::shared_ptr<const void>(room_, text.data()), text};
}

bool WholeLinesReader::Next() {
  if (at_end_) return false;
  // A line's start held over goes to the room's start, or fresh room's if this one is kept.
  const auto held = static_cast<std::size_t>(end_ - stop_);
  if (room_.use_count() == 1) {
    if (held != 0 && stop_ != room_->data()) std::memmove(room_->data(), stop_, held);
  } else {
    auto fresh = std::make_shared<LineRoom>(std::max(block_, held));
    if (held != 0) std::memcpy(fresh->data(), stop_, held);
    room_ = std::move(fresh);
  }
  LineRoom& buffer = *room_;
  if (held == buffer.capacity()) buffer.Grow(2 * held);  // one line filling the room
  const std::size_t got = in_.Read(buffer.data() + held, buffer.capacity() - held);
  at_end_ = got == 0;
  const char* const fresh = buffer.data() + held;
  if (const void* nul = std::memchr(fresh, '\0', got)) {
    throw ScriptError::NulByte(read_before_ + static_cast<std::size_t>(static_cast<const char*>(nul) - fresh));
  }
  read_before_ += got;
  begin_ = buffer.data();
  end_ = fresh + got;
  // What was held holds no line end but a CR last; lines handed back are whole.
  stop_ = EndOfWholeLines(begin_, handed_back_ ? begin_ : begin_ + (held > 0 ? held - 1 : 0), end_, at_end_);
  handed_back_ = false;
  return true;
}

}  // namespace ibconv
