#include "conversion/case_fold.h"

#include <array>
#include <bit>
#include <cstdint>
#include <utility>

#include "conversion/byte_scan.h"

namespace ibconv {
namespace {

// Windows-1251 case pairs outside ASCII, as (small letter, capital).
constexpr std::pair<unsigned char, unsigned char> kCyrillicPairs[] = {
    {0x90, 0x80},  // ђ Ђ
    {0x83, 0x81},  // ѓ Ѓ
    {0x9A, 0x8A},  // љ Љ
    {0x9C, 0x8C},  // њ Њ
    {0x9D, 0x8D},  // ќ Ќ
    {0x9E, 0x8E},  // ћ Ћ
    {0x9F, 0x8F},  // џ Џ
    {0xA2, 0xA1},  // ў Ў
    {0xBC, 0xA3},  // ј Ј
    {0xB4, 0xA5},  // ґ Ґ
    {0xB8, 0xA8},  // ё Ё
    {0xBA, 0xAA},  // є Є
    {0xBF, 0xAF},  // ї Ї
    {0xB3, 0xB2},  // і І
    {0xBE, 0xBD},  // ѕ Ѕ
};

constexpr std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<unsigned char>(c);
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<unsigned char>(c - 'a' + 'A');
  for (int c = 0xE0; c <= 0xFF; ++c) table[c] = static_cast<unsigned char>(c - 0x20);  // а-я
  for (auto [small, capital] : kCyrillicPairs) table[small] = capital;
  return table;
}

constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

// The search keeps room for two bytes that fold to a capital; none may have more.
constexpr bool EachCapitalHasAtMostTwoBytes() {
  for (int target = 0; target < 256; ++target) {
    int count = 0;
    for (int c = 0; c < 256; ++c) count += kFold[c] == target;
    if (count > 2) return false;
  }
  return true;
}
static_assert(EachCapitalHasAtMostTwoBytes());

/// Fills `bytes` with the bytes whose capital is `folded`: one or two of them.
void BytesFoldingTo(char folded, char (&bytes)[2]) {
  int found = 0;
  for (int c = 0; c < 256; ++c) {
    if (kFold[c] == static_cast<unsigned char>(folded)) bytes[found++] = static_cast<char>(c);
  }
  if (found == 1) bytes[1] = bytes[0];
}

bool MatchesAt(std::string_view folded, const char* p) {
  for (std::size_t i = 0; i < folded.size(); ++i) {
    if (kFold[static_cast<unsigned char>(p[i])] != static_cast<unsigned char>(folded[i])) return false;
  }
  return true;
}

}  // namespace

std::string Fold(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
  return out;
}

NoCaseNeedle::NoCaseNeedle(std::string_view pattern) : folded_(Fold(pattern)) {
  if (folded_.empty()) return;
  BytesFoldingTo(folded_.front(), first_);
  BytesFoldingTo(folded_.back(), last_);
}

std::size_t NoCaseNeedle::FindIn(std::string_view haystack, std::size_t from) const {
  const std::size_t n = folded_.size();
  if (n == 0 || haystack.size() < n || from > haystack.size() - n) return std::string_view::npos;
  const char* const base = haystack.data();
  const char* const last_start = base + (haystack.size() - n);
  const BytePair first(first_[0], first_[1]);
  const BytePair last(last_[0], last_[1]);
  // Where the first and last byte agree among the kScanWidth starts from `block`.
  auto candidates_at = [&](const char* block) { return first.Match(block) & last.Match(block + n - 1); };
  // The first of the `candidates` counted from `block` that holds the pattern, or null.
  auto first_match = [this](const char* block, std::uint32_t candidates) -> const char* {
    for (; candidates != 0; candidates &= candidates - 1) {
      const char* start = block + std::countr_zero(candidates);
      if (MatchesAt(folded_, start)) return start;
    }
    return nullptr;
  };
  const char* p = base + from;
  // Thirty-two starts at a time, then sixteen, while every byte compared lies in the haystack.
  for (; last_start - p >= 2 * kScanWidth - 1; p += 2 * kScanWidth) {
    const std::uint32_t candidates = candidates_at(p) | candidates_at(p + kScanWidth) << kScanWidth;
    if (candidates == 0) continue;
    if (const char* found = first_match(p, candidates)) return static_cast<std::size_t>(found - base);
  }
  for (; last_start - p >= kScanWidth - 1; p += kScanWidth) {
    if (const char* found = first_match(p, candidates_at(p))) return static_cast<std::size_t>(found - base);
  }
  if (p > last_start) return std::string_view::npos;
  if (last_start - base >= kScanWidth - 1) {
    // The last few starts: the sixteen that end at last_start, but for those before p.
    const char* block = last_start - (kScanWidth - 1);
    const char* found = first_match(block, candidates_at(block) & (0xFFFFu << (p - block)));
    return found ? static_cast<std::size_t>(found - base) : std::string_view::npos;
  }
  for (; p <= last_start; ++p) {
    if (MatchesAt(folded_, p)) return static_cast<std::size_t>(p - base);
  }
  return std::string_view::npos;
}

}  // namespace ibconv
