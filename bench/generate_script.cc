// generate_script SIZE OUTPUT [--crlf]: writes a made-up IB 4 script of about
// SIZE bytes (suffix K, M or G, 1024-based) to OUTPUT ("-" for standard
// output), with LF line ends, or CR LF with --crlf.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/script_generator.h"

namespace {

/// Parses "200M", "5K", "1G" or a plain number of bytes; 0 when malformed.
std::uint64_t ParseSize(const char* text) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text) return 0;
  std::uint64_t unit = 1;
  switch (*end) {
    case 'K': case 'k': unit = 1ULL << 10; ++end; break;
    case 'M': case 'm': unit = 1ULL << 20; ++end; break;
    case 'G': case 'g': unit = 1ULL << 30; ++end; break;
    default: break;
  }
  return *end == '\0' ? value * unit : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool crlf = argc == 4 && std::strcmp(argv[3], "--crlf") == 0;
  const std::uint64_t size = argc == 3 || crlf ? ParseSize(argv[1]) : 0;
  if (size == 0) {
    std::fprintf(stderr, "usage: generate_script SIZE OUTPUT [--crlf]   (SIZE like 5K, 20M, 200M)\n");
    return 2;
  }
  const bool to_stdout = std::strcmp(argv[2], "-") == 0;
  std::FILE* out = to_stdout ? stdout : std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  const bool written = ibconv::bench::GenerateScript(size, crlf, [out](std::string_view block) {
    return std::fwrite(block.data(), 1, block.size(), out) == block.size();
  });
  const bool closed = to_stdout ? std::fflush(out) == 0 : std::fclose(out) == 0;
  if (!written || !closed) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
