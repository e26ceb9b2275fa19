// The SQL reader alone, on a generated script of 16 MB in memory, read in
// batches of 4 KB as its consumer reads it (the masks of a batch stay in
// the first-level cache), with each body; and memcpy of the same bytes, the
// figure to read the reader's against.
//   build/sql_reader_benchmark [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/script_generator.h"
#include "sql/sql_reader.h"

namespace ibconv::bench {
namespace {

constexpr std::uint64_t kScriptSize = 16 << 20;
constexpr std::size_t kBatch = 4096;

enum Script { kLf, kCrLf, kMixed };

/// The generated script as it is (LF or CR LF line ends), or with a "--"
/// comment after each column and its names in quotes, made once.
const std::string& ScriptText(int script) {
  static const std::string lf = GenerateScriptText(kScriptSize, false);
  static const std::string crlf = GenerateScriptText(kScriptSize, true);
  static const std::string mixed = [] {
    std::string out;
    out.reserve(lf.size() + lf.size() / 4);
    std::size_t line = 0;
    while (line < lf.size()) {
      const std::size_t end = lf.find('\n', line);
      std::string text = lf.substr(line, end - line);
      for (std::size_t at = text.find("ID"); at != std::string::npos; at = text.find("ID", at + 4)) {
        text.replace(at, 2, "\"ID\"");
      }
      if (text.starts_with("    ") && text.ends_with(",")) text += " -- a column";
      out += text + "\n";
      line = end + 1;
    }
    return out;
  }();
  return script == kLf ? lf : script == kCrLf ? crlf : mixed;
}

void SetLabel(benchmark::State& state, int script) {
  state.SetLabel(script == kLf ? "LF" : script == kCrLf ? "CR LF" : "LF, with -- comments and \"names\"");
}

/// Reads the script range(1) with the body range(0) (0 plain, 1 SSE2, 2
/// AVX2), each batch readable to the script's end, or with range(2) set to
/// the first line start after it, where the reader's last window of a batch
/// is copied out to be read.
void BM_SqlReader(benchmark::State& state) {
  const auto body = static_cast<SqlReader::Body>(state.range(0));
  if (!SqlReader::Runs(body)) {
    state.SkipWithError("this processor does not run the body");
    return;
  }
  const std::string& text = ScriptText(static_cast<int>(state.range(1)));
  const bool to_line_start = state.range(2) != 0;
  std::vector<SqlWindow> windows(SqlReader::WindowsFor(kBatch));
  std::uint64_t statements = 0;
  for (auto _ : state) {
    SqlReader reader(body);
    for (std::size_t at = 0; at < text.size(); at += kBatch) {
      const std::size_t size = std::min(kBatch, text.size() - at);
      const char* readable = text.data() + text.size();
      if (to_line_start) {
        const void* lf = std::memchr(text.data() + at + size, '\n', text.size() - at - size);
        if (lf != nullptr) readable = static_cast<const char*>(lf) + 1;
      }
      reader.Read(text.data() + at, size, readable, windows.data());
      benchmark::ClobberMemory();
    }
    statements += static_cast<std::uint64_t>(windows[0].statement_ends != 0);
  }
  benchmark::DoNotOptimize(statements);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  SetLabel(state, static_cast<int>(state.range(1)));
}
BENCHMARK(BM_SqlReader)
    ->ArgNames({"body", "script", "to_line_start"})
    ->ArgsProduct({{0, 1, 2}, {kLf, kCrLf, kMixed}, {0}})
    ->Args({2, kLf, 1})
    ->Args({1, kLf, 1})
    ->Unit(benchmark::kMillisecond);

/// memcpy of the script in the same batches into one buffer of a batch, as
/// the reader writes its masks; and whole into a buffer of its size.
void BM_Memcpy(benchmark::State& state) {
  const std::string& text = ScriptText(kLf);
  const bool whole = state.range(0) != 0;
  std::vector<char> into(whole ? text.size() : kBatch);
  for (auto _ : state) {
    for (std::size_t at = 0; at < text.size(); at += kBatch) {
      const std::size_t size = std::min(kBatch, text.size() - at);
      std::memcpy(into.data() + (whole ? at : 0), text.data() + at, size);
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetLabel(whole ? "into 16 MB" : "into one 4 KB batch");
}
BENCHMARK(BM_Memcpy)->ArgName("whole")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ibconv::bench

BENCHMARK_MAIN();
