// Micro-benchmarks of the conversion on a generated script: the streamed
// rewrite at several block sizes, counting lines, the case-ignoring search,
// the vector scans against memchr, the reader of lines that need a look,
// and the file side: writing safely and converting a file from end to end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/script_generator.h"
#include "conversion/byte_scan.h"
#include "conversion/byte_stream.h"
#include "conversion/case_fold.h"
#include "conversion/conversion_diff.h"
#include "conversion/foreign_key_rewrite.h"
#include "conversion/line_walk.h"
#include "conversion/shape_scanner.h"
#include "conversion/stream_rewrite.h"
#include "conversion/whole_lines.h"
#include "files/convert_file.h"
#include "files/files.h"
#include "tests/reference_conversion.h"
#include "tests/test_support.h"
#include "tests/write_conversion_diff.h"

namespace ibconv::bench {
namespace {

constexpr std::uint64_t kScriptSize = 16 << 20;

/// The script every benchmark works on, made once: LF line ends, or CR LF.
const std::string& Script(bool crlf = false) {
  static const std::string lf = GenerateScriptText(kScriptSize, /*crlf=*/false);
  static const std::string crlf_text = GenerateScriptText(kScriptSize, /*crlf=*/true);
  return crlf ? crlf_text : lf;
}

/// A file holding Script(), removed at exit.
const std::string& ScriptFile() {
  struct File {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("ibconv-bench-" + std::to_string(::getpid()) + ".sql")).string();
    File() {
      std::FILE* out = std::fopen(path.c_str(), "wb");
      if (out == nullptr || std::fwrite(Script().data(), 1, Script().size(), out) != Script().size() ||
          std::fclose(out) != 0) {
        std::perror(path.c_str());
        std::exit(1);
      }
    }
    ~File() { std::remove(path.c_str()); }
  };
  static const File file;
  return file.path;
}

/// The output file the file benchmarks write, beside the input.
std::string OutputFile() { return ScriptFile() + ".out"; }

/// A sink that drops what it gets: the cost of producing the text alone.
class NullSink : public ByteSink {
 public:
  void Write(const char* data, std::size_t size) override {
    benchmark::DoNotOptimize(data);
    written_ += size;
  }
  std::size_t written() const { return written_; }

 private:
  std::size_t written_ = 0;
};

/// A sink that writes to a file descriptor without flushing it to disk.
class UnsyncedFileSink : public ByteSink {
 public:
  explicit UnsyncedFileSink(int fd) : fd_(fd) {}
  void Write(const char* data, std::size_t size) override {
    while (size > 0) {
      const ssize_t written = ::write(fd_, data, size);
      if (written <= 0) std::abort();
      data += written;
      size -= static_cast<std::size_t>(written);
    }
  }

 private:
  int fd_;
};

/// Counts the bytes of the script as processed by each iteration.
void CountScriptBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Script().size()));
}

/// The conversion of a script as it streams by, from memory into nowhere:
/// reading blocks, the pass and producing the output; with the progress
/// reports the window asks for when the second argument is 1.
void BM_RewriteStream(benchmark::State& state) {
  const std::size_t block = static_cast<std::size_t>(state.range(0));
  std::size_t reports = 0;
  ProgressReport progress;
  if (state.range(1) != 0) progress = [&reports](std::size_t) { ++reports; };
  for (auto _ : state) {
    TextSource source(Script());
    NullSink sink;
    RewriteStream(source, sink, Script().size(), progress, block);
    benchmark::DoNotOptimize(sink.written());
  }
  benchmark::DoNotOptimize(reports);
  CountScriptBytes(state);
}
BENCHMARK(BM_RewriteStream)
    ->ArgNames({"block", "progress"})
    ->Args({64 << 10, 0})
    ->Args({256 << 10, 0})
    ->Args({kStreamBlockSize, 0})
    ->Args({kStreamBlockSize, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// Counting the script's lines, as the window does for its bar.
void BM_CountLines(benchmark::State& state) {
  for (auto _ : state) {
    TextSource source(Script());
    benchmark::DoNotOptimize(CountLines(source, Script().size()));
  }
  CountScriptBytes(state);
}
BENCHMARK(BM_CountLines)->Unit(benchmark::kMillisecond);

/// What --diff does with the script, from memory into nowhere.
void BM_WriteConversionDiff(benchmark::State& state) {
  for (auto _ : state) {
    TextSource source(Script());
    NullSink sink;
    benchmark::DoNotOptimize(WriteConversionDiff(source, Script().size(), "bench.sql", sink).lines_changed);
  }
  CountScriptBytes(state);
}
BENCHMARK(BM_WriteConversionDiff)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Finding every occurrence of a pattern in the whole text, ignoring case.
void BM_FindNoCase(benchmark::State& state, const char* pattern) {
  const NoCaseNeedle needle(pattern);
  const std::string_view text = Script();
  std::size_t found = 0;
  for (auto _ : state) {
    for (std::size_t at = needle.FindIn(text); at != std::string_view::npos; at = needle.FindIn(text, at + 1)) {
      ++found;
    }
  }
  benchmark::DoNotOptimize(found);
  CountScriptBytes(state);
}
BENCHMARK_CAPTURE(BM_FindNoCase, foreign_key, "Foreign Key")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindNoCase, restrict, "restrict")->Unit(benchmark::kMillisecond);

/// One edit of a short line, as the pass makes it.
void BM_ReplaceFirstNoCase(benchmark::State& state) {
  const NoCaseNeedle needle("restrict");
  const std::string line = "        On Delete Restrict On Update Restrict;";
  for (auto _ : state) {
    std::string edited = line;
    benchmark::DoNotOptimize(reference::ReplaceFirstNoCase(edited, needle, "No Action"));
  }
}
BENCHMARK(BM_ReplaceFirstNoCase);

// --- The vector scans of byte_scan.h against memchr ---------------------------
// Whether the SSE2 loops still pay: each pair does the same work on the same
// script, LF (argument 0) or CR LF (argument 1), and the results are checked
// equal before timing.

/// The first CR or LF in [p, end), by two memchr calls.
const char* FindLineEndByMemchr(const char* p, const char* end) {
  const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
  const char* const stop = lf != nullptr ? static_cast<const char*>(lf) : end;
  const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(stop - p));
  return cr != nullptr ? static_cast<const char*>(cr) : stop;
}

/// Walks `text` line by line with FindEnd; returns the number of lines.
template <const char* (*FindEnd)(const char*, const char*)>
std::size_t WalkLines(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  std::size_t lines = 0;
  while (p < end) {
    p = SkipLineEnd(FindEnd(p, end), end);
    ++lines;
  }
  return lines;
}

/// The line walk, line by line, as the pass and the writer do it.
template <const char* (*FindEnd)(const char*, const char*)>
void BM_WalkLines(benchmark::State& state) {
  const std::string& text = Script(state.range(0) != 0);
  if (WalkLines<FindEnd>(text) != WalkLines<FindLineEnd>(text)) std::abort();
  for (auto _ : state) benchmark::DoNotOptimize(WalkLines<FindEnd>(text));
  CountScriptBytes(state);
}
BENCHMARK(BM_WalkLines<FindLineEnd>)->Name("BM_WalkLines/sse2")->ArgName("crlf")->Arg(0)->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkLines<FindLineEndByMemchr>)->Name("BM_WalkLines/memchr")->ArgName("crlf")->Arg(0)->Arg(1)
    ->Unit(benchmark::kMillisecond);

/// A generated script of about `size` bytes with LF line ends, made once.
const std::string& ScriptOfSize(std::size_t size) {
  static std::map<std::size_t, std::unique_ptr<std::string>> scripts;
  std::unique_ptr<std::string>& script = scripts[size];
  if (!script) script = std::make_unique<std::string>(GenerateScriptText(size, /*crlf=*/false));
  return *script;
}

/// The pass over a generated script of the size given with the scanner
/// alone (second argument 0); the conversion of the same script from memory
/// into nowhere (1); and the conversion with the scanner beside it in the
/// one pass (2): the scanner's cost is set beside the conversion's.
void BM_ShapeScanner(benchmark::State& state) {
  const std::string& text = ScriptOfSize(static_cast<std::size_t>(state.range(0)));
  std::size_t found = 0;
  for (auto _ : state) {
    TextSource source(text);
    NullSink sink;
    ConvertedOutput output(sink, text.size());
    ShapeScanner scanner;
    if (state.range(1) == 0) {
      WalkLines(source, text.size(), {&scanner});
    } else if (state.range(1) == 1) {
      WalkLines(source, text.size(), {&output});
    } else {
      WalkLines(source, text.size(), {&output, &scanner});
    }
    benchmark::DoNotOptimize(sink.written());
    found = scanner.findings().count();
  }
  state.counters["lines_that_need_a_look"] = static_cast<double>(found);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ShapeScanner)
    ->ArgNames({"size", "conversion"})
    ->ArgsProduct({{5 << 10, kScriptSize, 200 << 20}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

// --- Files --------------------------------------------------------------------

/// The converted script, made once.
const std::string& ConvertedScript() {
  static const std::string text = [] {
    TextSource source(Script());
    struct StringSink : ByteSink {
      void Write(const char* data, std::size_t size) override { text.append(data, size); }
      std::string text;
    } sink;
    RewriteStream(source, sink, Script().size());
    return sink.text;
  }();
  return text;
}

/// Writing the output into a file without flushing it to disk: the floor
/// under a replacement file's save.
void BM_WriteFileUnsynced(benchmark::State& state) {
  const std::string& text = ConvertedScript();
  const std::string path = OutputFile();
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    UnsyncedFileSink sink(fd);
    sink.Write(text.data(), text.size());
    ::close(fd);
  }
  std::remove(path.c_str());
  CountScriptBytes(state);
}
BENCHMARK(BM_WriteFileUnsynced)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The real save of a converted text: a temporary file, flushed to disk
/// where the file system needs it, renamed over the target.
void BM_ReplaceFile(benchmark::State& state) {
  const std::string& text = ConvertedScript();
  const std::string path = OutputFile();
  for (auto _ : state) {
    std::unique_ptr<ReplacementFile> out = SystemFileSystem().OpenReplacement(path);
    out->Write(text.data(), text.size());
    out->Commit();
  }
  std::remove(path.c_str());
  CountScriptBytes(state);
}
BENCHMARK(BM_ReplaceFile)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The command line's whole conversion of a file into another.
void BM_ConvertFile(benchmark::State& state) {
  const std::string& source = ScriptFile();
  const std::string target = OutputFile();
  for (auto _ : state) ConvertFile(source, target, SystemFileSystem());
  std::remove(target.c_str());
  CountScriptBytes(state);
}
BENCHMARK(BM_ConvertFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ibconv::bench

BENCHMARK_MAIN();
