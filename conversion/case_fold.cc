#include "conversion/case_fold.h"

#include <algorithm>
#include <array>
#include <cstring>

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

// The search keeps room for two bytes per folded value (a capital and its
// small letter); no capital may have more.
constexpr bool EachCapitalHasAtMostTwoBytes() {
  for (int target = 0; target < 256; ++target) {
    int count = 0;
    for (int c = 0; c < 256; ++c) count += kFold[c] == target;
    if (count > 2) return false;
  }
  return true;
}
static_assert(EachCapitalHasAtMostTwoBytes());

// How common a folded byte is in SQL scripts, roughly: the search anchors on
// the pattern byte with the lowest rank, so that memchr stops rarely.
int CommonnessRank(unsigned char folded) {
  static constexpr std::string_view kByFrequency = " ETAOINSRHLDCUMFPGWYBVKXJQZ";
  std::size_t at = kByFrequency.find(static_cast<char>(folded));
  if (at != std::string_view::npos) return static_cast<int>(kByFrequency.size() - at) + 10;
  return 5;  // digits, punctuation, letters outside ASCII
}

}  // namespace

unsigned char FoldByte(unsigned char c) { return kFold[c]; }

std::string Fold(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
  return out;
}

NoCaseNeedle::NoCaseNeedle(std::string_view pattern) : folded_(Fold(pattern)) {
  if (folded_.empty()) return;
  int best = 1 << 30;
  for (std::size_t i = 0; i < folded_.size(); ++i) {
    int rank = CommonnessRank(static_cast<unsigned char>(folded_[i]));
    if (rank < best) best = rank, anchor_ = i;
  }
  // Every byte that folds to the anchor: a capital and at most one small letter.
  unsigned char target = static_cast<unsigned char>(folded_[anchor_]);
  for (int c = 0; c < 256; ++c) {
    if (kFold[c] == target) anchor_bytes_[anchor_byte_count_++] = static_cast<unsigned char>(c);
  }
}

std::size_t NoCaseNeedle::FindIn(std::string_view haystack, std::size_t from) const {
  const std::size_t n = folded_.size();
  if (n == 0 || haystack.size() < n || from > haystack.size() - n) return std::string_view::npos;
  const char* base = haystack.data();
  const std::size_t last_start = haystack.size() - n;
  // Next position of each anchor byte, found lazily: only the one that was
  // passed is searched again.
  const char* next[2] = {nullptr, nullptr};
  std::size_t scan = from + anchor_;  // anchor position of the next candidate
  const std::size_t scan_end = last_start + anchor_ + 1;
  // Each byte is looked for only a window ahead, doubled whenever it runs out:
  // a byte that does not occur (the small k of an upper-case script) would
  // otherwise be looked for up to the end of the text on every call, and a
  // pass that searches once per match would read the text once per match.
  std::size_t window = 64;
  while (scan < scan_end) {
    const char* hit = nullptr;
    const char* window_end = base + std::min(scan_end, scan + window);
    for (int k = 0; k < anchor_byte_count_; ++k) {
      if (next[k] == nullptr || next[k] < base + scan) {
        const void* p = std::memchr(base + scan, anchor_bytes_[k], window_end - (base + scan));
        next[k] = p ? static_cast<const char*>(p) : window_end;
      }
      if (hit == nullptr || next[k] < hit) hit = next[k];
    }
    if (hit >= base + scan_end) break;
    if (kFold[static_cast<unsigned char>(*hit)] != static_cast<unsigned char>(folded_[anchor_])) {
      // The end of a window, not an anchor byte: look further.
      scan = static_cast<std::size_t>(hit - base) + 1;
      window *= 2;
      continue;
    }
    std::size_t start = static_cast<std::size_t>(hit - base) - anchor_;
    std::size_t i = 0;
    while (i < n && kFold[static_cast<unsigned char>(base[start + i])] ==
                        static_cast<unsigned char>(folded_[i])) {
      ++i;
    }
    if (i == n) return start;
    scan = static_cast<std::size_t>(hit - base) + 1;
  }
  return std::string_view::npos;
}

std::string ReplaceFirstNoCase(std::string_view s, const NoCaseNeedle& old_pattern,
                               std::string_view new_pattern) {
  std::size_t at = old_pattern.FindIn(s);
  if (at == std::string_view::npos) return std::string(s);
  std::string result;
  result.reserve(s.size() - old_pattern.size() + new_pattern.size());
  result.append(s.substr(0, at));
  result.append(new_pattern);
  result.append(s.substr(at + old_pattern.size()));
  return result;
}

std::string ReplaceFirstNoCase(std::string_view s, std::string_view old_pattern,
                               std::string_view new_pattern) {
  return ReplaceFirstNoCase(s, NoCaseNeedle(old_pattern), new_pattern);
}

}  // namespace ibconv
