// Gathering output lines, each followed by CR LF, into large blocks.
#ifndef IBCONV_CONVERSION_LINE_BLOCK_WRITER_H_
#define IBCONV_CONVERSION_LINE_BLOCK_WRITER_H_

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "conversion/byte_scan.h"
#include "conversion/byte_stream.h"

namespace ibconv {

/// Gathers the output, every line followed by CR LF, into large blocks for a
/// sink, so a script of short lines costs few writes.
class LineBlockWriter {
 public:
  /// Writes to `sink` about `expected_size` bytes in all (blocks are no larger).
  LineBlockWriter(ByteSink& sink, std::size_t expected_size);
  LineBlockWriter(const LineBlockWriter&) = delete;
  LineBlockWriter& operator=(const LineBlockWriter&) = delete;

  /// Adds `line` and its CR LF; a line longer than a block goes out on its own.
  void Line(std::string_view line) {
    if (used_ + line.size() + 2 > block_size_) {
      Flush();
      if (line.size() + 2 > block_size_) {
        Emit(line.data(), line.size());  // its CR LF starts the next block
        line = {};
      }
    }
    char* out = block_ + used_;
    if (!line.empty()) std::memcpy(out, line.data(), line.size());  // an empty line may have no data
    out[line.size()] = '\r';
    out[line.size() + 1] = '\n';
    used_ += line.size() + 2;
  }

  /// Adds the `count` lines of the text [p, end) that start at `p`, each with
  /// CR LF in place of its own line end; returns where the next line starts.
  const char* LinesOf(const char* p, const char* end, std::size_t count) {
    return CopyLines(p, end, [&count](const char*) { return count-- > 0; });
  }

  /// Adds the lines of the text [p, end) that start before `stop`, a line
  /// start, the same way; returns `stop`.
  const char* LinesBefore(const char* p, const char* end, const char* stop) {
    return CopyLines(p, end, [stop](const char* line) { return line < stop; });
  }

  /// Sends on what is gathered.
  void Flush();

  /// Sends on what is left.
  void Finish();

 private:
  static constexpr std::size_t kMinBlockSize = 4 << 10;
  static constexpr std::size_t kMaxBlockSize = 256 << 10;
  // Room past a full block: a run of CopyLines stops at most a scan width and
  // a line end beyond it.
  static constexpr std::size_t kSlack = 64;

  /// Copies lines from `p` on while `more(line start)` says so.
  template <typename More>
  const char* CopyLines(const char* p, const char* end, More more) {
    // Copying sixteen bytes at a time while looking for the line end, and
    // letting a copy run past it into the slack, where the next bytes land.
    const BytePair line_ends('\r', '\n');
    char* out = block_ + used_;
    char* full = block_ + block_size_;
    while (more(p)) {
      for (;;) {
        if (out >= full) {
          used_ = static_cast<std::size_t>(out - block_);
          Flush();
          out = block_;
          full = block_ + block_size_;
        }
        if (end - p < kScanWidth) {
          while (p < end && *p != '\r' && *p != '\n') *out++ = *p++;
          break;
        }
        const Chunk chunk = LoadChunk(p);
        StoreChunk(out, chunk);
        if (const unsigned mask = line_ends.Match(chunk)) {
          out += LowestBit(mask);
          p += LowestBit(mask);
          break;
        }
        out += kScanWidth;
        p += kScanWidth;
      }
      out[0] = '\r';
      out[1] = '\n';
      out += 2;
      p = SkipLineEnd(p, end);
    }
    used_ = static_cast<std::size_t>(out - block_);
    return p;
  }

  /// Writes out `size` bytes at `data`.
  void Emit(const char* data, std::size_t size);

  ByteSink& sink_;
  const std::size_t block_size_;
  std::unique_ptr<char[]> block_storage_;
  char* block_;  // the block being gathered
  std::size_t used_ = 0;
};

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_LINE_BLOCK_WRITER_H_
