// Reads a script made from the fuzz bytes with SqlReader, with every body
// this processor runs, handed over in pieces of sizes drawn from the input
// (a piece of no bytes among them), each in memory of its own that ends
// where the piece may be read to: the masks, and where the reader stands
// after each piece, must be the plain reference reader's. The script is the
// input's bytes as they are, when they hold no NUL, and a script of SQL
// pieces they pick: comments that look nested, quotes doubled, SET TERM back
// and forth, line ends of every kind, and bytes of noise between.
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "sql/sql_reader.h"
#include "tests/reference_sql_reader.h"

namespace {

using namespace ibconv;

// clang-format off
constexpr std::string_view kFragments[] = {
    "/*", "*/", "/*/", "/**/", "--", "-", "/", "*", "'", "''", "\"", "\"\"", ";", ";;", "^", "!!", "\r", "\n",
    "\r\n", "\n\r", " ", "\t", "\f", "fore", "KEY", "rEsT", "(", "SET TERM ^ ;\n", "set term ; ^\n",
    "SET TERM !! ^", "set term ^ !!", "SET TERM ;; ;", "set term ; ;;", "SET\nTERM ^ ;", "SET /* x */ TERM ^ ;",
    "SET TERM a- ;", "set term ; a-", "SET", "TERM", "set names x;", "create table T (A integer);",
    "alter table T add foreign key (A) references P (ID) on delete restrict;", "insert into T values ('a;b');",
};
// clang-format on

/// The script the bytes pick: a byte below the number of fragments picks
/// one, any other stands for itself.
std::string PickedScript(std::string_view bytes) {
  std::string script;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < std::size(kFragments)) {
      script += kFragments[byte];
    } else {
      script += c;
    }
  }
  return script;
}

/// Piece ends drawn from `seed`: pieces of 0 to `largest` bytes.
std::vector<std::size_t> Cuts(std::size_t size, std::size_t largest, std::uint32_t seed) {
  std::vector<std::size_t> cuts;
  for (std::size_t end = 0;;) {
    seed = seed * 1664525u + 1013904223u;
    end += (seed >> 8) % (largest + 1);
    if (end >= size) return cuts;
    cuts.push_back(end);
  }
}

void CheckScript(std::string_view script, std::size_t largest, std::uint32_t seed) {
  const reference::SqlReading whole = reference::ReadSqlByHand(script);
  const std::vector<std::size_t> cuts = Cuts(script.size(), largest, seed);
  for (const SqlReader::Body body : {SqlReader::Body::kPlain, SqlReader::Body::kSse2, SqlReader::Body::kAvx2}) {
    if (!SqlReader::Runs(body)) continue;
    for (const bool far : {false, true}) {
      const reference::PieceReading got = reference::ReadInPieces(script, whole, body, cuts, far);
      FUZZ_CHECK(got.clean);
      FUZZ_CHECK(got.marks == whole.marks);
      for (std::size_t k = 0; k < got.ends.size(); ++k) {
        const std::size_t end = got.ends[k];
        FUZZ_CHECK(got.lex_after[k] == (end == 0 ? SqlLex::kCode : whole.lex_after[end - 1]));
        FUZZ_CHECK(got.terminator_after[k] == (end == 0 ? ";" : whole.terminator_after[end - 1]));
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // The first byte sets the largest piece, the next two where the sizes are drawn from.
  const std::size_t largest = 1 + data[0] + (data[0] >= 200 ? 4 * (data[0] - 200) : 0);
  const std::uint32_t seed = static_cast<std::uint32_t>(data[1]) << 8 | data[2];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 3, size - 3);
  if (bytes.find('\0') == std::string_view::npos) CheckScript(bytes, largest, seed);
  CheckScript(PickedScript(bytes), largest, seed);
  return 0;
}
