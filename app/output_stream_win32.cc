/*
 * Sends buffered bytes to a standard handle, as they are to a file or pipe and as UTF-16 to a
 * console. Bytes collect in block_, the stream buffer's put area; overflow and sync move them to
 * buffer_ and call Flush, which does the writing. For a console, Flush holds back a character cut
 * off at the end until its remaining bytes come, and bytes that are not UTF-8 are decoded one by
 * one in a fallback code page.
 */
#include "app/output_stream.h"

#include <windows.h>

#include <algorithm>

namespace ibconv {
namespace {

// The length of the UTF-8 sequence that starts `bytes`, counting only what
// `bytes` holds of it, and the length it needs; {0, 0} for a byte that
// starts none.
struct Sequence {
  std::size_t present;
  std::size_t needed;
};

Sequence SequenceAt(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t needed = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                     : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (needed == 0) return {0, 0};
  std::size_t present = 1;
  // Running out of bytes is not an error: E2 80 alone gives {2, 3}, while E2 followed by a letter
  // gives {0, 0}.
  for (; present < needed && present < bytes.size(); ++present) {
    const auto next = static_cast<unsigned char>(bytes[present]);
    // The second byte's range rules out overlong forms, surrogates and
    // points past U+10FFFF.
    const unsigned char low = present == 1 && lead == 0xE0 ? 0xA0 : present == 1 && lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = present == 1 && lead == 0xED ? 0x9F : present == 1 && lead == 0xF4 ? 0x8F : 0xBF;
    if (next < low || next > high) return {0, 0};
  }
  return {present, needed};
}

std::wstring Decoded(std::string_view bytes, UINT code_page) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  // Without an output buffer the call only returns the length needed, in UTF-16 units.
  const int length = ::MultiByteToWideChar(code_page, 0, bytes.data(), size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  if (length > 0) ::MultiByteToWideChar(code_page, 0, bytes.data(), size, text.data(), length);
  return text;
}

}  // namespace

// For "caf\xE9s", E9 asks for a continuation byte and meets 's', so "caf" is decoded as UTF-8, E9
// alone in the fallback code page, and a new run starts at 's'. A sequence cut off by the end also
// takes the fallback, byte by byte.
std::wstring ConsoleText(std::string_view bytes, UINT fallback_code_page) {
  std::wstring text;
  std::size_t run_start = 0;  // the start of the valid UTF-8 not yet decoded
  std::size_t at = 0;
  while (at < bytes.size()) {
    const Sequence sequence = SequenceAt(bytes.substr(at));
    if (sequence.needed != 0 && sequence.present == sequence.needed) {
      at += sequence.needed;
      continue;
    }
    text += Decoded(bytes.substr(run_start, at - run_start), CP_UTF8);
    text += Decoded(bytes.substr(at, 1), fallback_code_page);
    run_start = ++at;
  }
  return text + Decoded(bytes.substr(run_start), CP_UTF8);
}

std::size_t UnfinishedUtf8Tail(std::string_view bytes) {
  // The longest sequence has 4 bytes, so an unfinished one has at most 3. For "a\xE2\x80" the
  // search passes 80 and finds E2 two back, needing 3: the result is 2. After a complete
  // "\xC3\xA9" it is 0.
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, bytes.size()); ++back) {
    const std::string_view tail = bytes.substr(bytes.size() - back);
    const auto first = static_cast<unsigned char>(tail[0]);
    if ((first & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const Sequence sequence = SequenceAt(tail);
    return sequence.needed > back && sequence.present == back ? back : 0;
  }
  return 0;
}

ConsoleOutput::ConsoleOutput(DWORD standard_handle) : handle_(::GetStdHandle(standard_handle)) {
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console handle, which tells a console from output redirected
  // to a file or pipe.
  console_ = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle_, &mode);
  setp(block_, block_ + sizeof block_);
}

ConsoleOutput::~ConsoleOutput() {
  sync();
  // sync may have kept an unfinished sequence; no more bytes can complete it now, so it goes out
  // as it stands.
  Flush(true);
}

ConsoleOutput::int_type ConsoleOutput::overflow(int_type c) {
  buffer_.append(pbase(), pptr());
  setp(block_, block_ + sizeof block_);
  if (!traits_type::eq_int_type(c, traits_type::eof())) buffer_ += traits_type::to_char_type(c);
  // not_eof keeps success distinct from failure even when c itself is eof, a call that only asks
  // to empty the block.
  return Flush(false) ? traits_type::not_eof(c) : traits_type::eof();
}

int ConsoleOutput::sync() {
  buffer_.append(pbase(), pptr());
  setp(block_, block_ + sizeof block_);
  return Flush(false) ? 0 : -1;
}

// Writes out what is buffered; on a console, all but an unfinished UTF-8
// sequence at its end unless `whole`.
bool ConsoleOutput::Flush(bool whole) {
  // A process without a standard handle, such as a windowed one, drops its output and still
  // reports success.
  if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) {
    buffer_.clear();
    return true;
  }
  if (!console_) {
    std::string_view rest = buffer_;
    while (!rest.empty()) {
      DWORD written = 0;
      // WriteFile counts in 32 bits and may take less than it was given, hence the cap and the
      // loop.
      if (!::WriteFile(handle_, rest.data(), static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1u << 30)),
                       &written, nullptr) ||
          written == 0) {
        buffer_.clear();
        return false;
      }
      rest.remove_prefix(written);
    }
    buffer_.clear();
    return true;
  }
  // If a flush falls after "caf\xC3", "caf" is shown and C3 waits for the next write to bring A9.
  const std::size_t kept = whole ? 0 : UnfinishedUtf8Tail(buffer_);
  const std::wstring text = ConsoleText(std::string_view(buffer_).substr(0, buffer_.size() - kept), ::GetACP());
  buffer_.erase(0, buffer_.size() - kept);
  std::wstring_view rest = text;
  while (!rest.empty()) {
    DWORD written = 0;
    if (!::WriteConsoleW(handle_, rest.data(), static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192)),
                         &written, nullptr) ||
        written == 0) {
      return false;
    }
    rest.remove_prefix(written);
  }
  return true;
}

}  // namespace ibconv
