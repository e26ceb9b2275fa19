// Micro-benchmarks of the conversion core on a generated script: loading,
// the case-ignoring search, the rewrite pass, saving, and the conversion of a
// script as it streams by.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/script_generator.h"
#include "conversion/case_fold.h"
#include "conversion/file_io.h"
#include "conversion/foreign_key_rewrite.h"
#include "conversion/script_lines.h"
#include "conversion/stream_rewrite.h"

namespace ibconv::bench {
namespace {

constexpr std::uint64_t kScriptSize = 16 << 20;

/// The script every benchmark works on, made once.
const std::string& Script() {
  static const std::string text = GenerateScriptText(kScriptSize, /*crlf=*/false);
  return text;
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

/// The output file the save benchmarks write, beside the input.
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

/// Loading the file (a script this large is mapped, not read) and splitting it
/// into lines.
void BM_LoadFromFile(benchmark::State& state) {
  const std::string& path = ScriptFile();
  for (auto _ : state) {
    ScriptLines lines;
    lines.LoadFromFile(path);
    benchmark::DoNotOptimize(lines.Count());
  }
  CountScriptBytes(state);
}
BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond);

/// Mapping the file alone; the first reading of its pages then falls to
/// whoever reads them.
void BM_ReadWholeFile(benchmark::State& state) {
  const std::string& path = ScriptFile();
  for (auto _ : state) {
    ByteBuffer text = ReadWholeFile(path);
    benchmark::DoNotOptimize(text.data());
  }
  CountScriptBytes(state);
}
BENCHMARK(BM_ReadWholeFile)->Unit(benchmark::kMillisecond);

/// Splitting text already in memory into lines.
void BM_SetText(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    ByteBuffer text(Script());
    ScriptLines lines;
    state.ResumeTiming();
    lines.SetText(std::move(text));
    benchmark::DoNotOptimize(lines.Count());
  }
  CountScriptBytes(state);
}
BENCHMARK(BM_SetText)->Unit(benchmark::kMillisecond);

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

/// Walking a loaded list from one line holding the key to the next.
void BM_NextLineContaining(benchmark::State& state) {
  ScriptLines lines;
  lines.SetText(ByteBuffer(Script()));
  const NoCaseNeedle key(ForeignKeyText);
  for (auto _ : state) {
    std::size_t matches = 0;
    for (std::size_t i = lines.NextLineContaining(0, key); i < lines.Count();
         i = lines.NextLineContaining(i + 1, key)) {
      ++matches;
    }
    benchmark::DoNotOptimize(matches);
  }
  CountScriptBytes(state);
}
BENCHMARK(BM_NextLineContaining)->Unit(benchmark::kMillisecond);

/// One edit of a short line, as the pass makes it.
void BM_ReplaceFirstNoCase(benchmark::State& state) {
  const NoCaseNeedle needle("restrict");
  const std::string line = "        On Delete Restrict On Update Restrict;";
  for (auto _ : state) benchmark::DoNotOptimize(ReplaceFirstNoCase(line, needle, "No Action"));
}
BENCHMARK(BM_ReplaceFirstNoCase);

/// The rewrite pass over a freshly loaded list.
void BM_RewriteForeignKeys(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    ScriptLines lines;
    lines.SetText(ByteBuffer(Script()));
    state.ResumeTiming();
    RewriteForeignKeys(lines);
    benchmark::DoNotOptimize(lines.Count());
  }
  CountScriptBytes(state);
}
BENCHMARK(BM_RewriteForeignKeys)->Unit(benchmark::kMillisecond);

/// A rewritten list, ready to be written out.
const ScriptLines& RewrittenScript() {
  static ScriptLines* lines = [] {
    auto* list = new ScriptLines;
    list->SetText(ByteBuffer(Script()));
    RewriteForeignKeys(*list);
    return list;
  }();
  return *lines;
}

/// Producing the output text (CR LF line ends, rewritten lines in place), written nowhere.
void BM_WriteToMemory(benchmark::State& state) {
  const ScriptLines& lines = RewrittenScript();
  for (auto _ : state) {
    NullSink sink;
    lines.WriteTo(sink);
    benchmark::DoNotOptimize(sink.written());
  }
  CountScriptBytes(state);
}
BENCHMARK(BM_WriteToMemory)->Unit(benchmark::kMillisecond);

/// Writing the output into a file without flushing it to disk.
void BM_WriteToFileUnsynced(benchmark::State& state) {
  const ScriptLines& lines = RewrittenScript();
  const std::string path = OutputFile();
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    UnsyncedFileSink sink(fd);
    lines.WriteTo(sink);
    ::close(fd);
  }
  std::remove(path.c_str());
  CountScriptBytes(state);
}
BENCHMARK(BM_WriteToFileUnsynced)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The real save: a temporary file, flushed to disk, renamed over the target.
void BM_SaveToFile(benchmark::State& state) {
  const ScriptLines& lines = RewrittenScript();
  const std::string path = OutputFile();
  for (auto _ : state) lines.SaveToFile(path);
  std::remove(path.c_str());
  CountScriptBytes(state);
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Hands out Script() a block at a time, as a file read would.
class ScriptSource : public ByteSource {
 public:
  std::size_t Read(char* into, std::size_t room) override {
    const std::size_t size = std::min(room, rest_.size());
    std::memcpy(into, rest_.data(), size);
    rest_.remove_prefix(size);
    return size;
  }

 private:
  std::string_view rest_ = Script();
};

/// The batch conversion of a script as it streams by, from memory into
/// nowhere: the reading of blocks, the pass and producing the output.
void BM_RewriteStream(benchmark::State& state) {
  for (auto _ : state) {
    ScriptSource source;
    NullSink sink;
    if (!RewriteStream(source, sink, Script().size(), static_cast<std::size_t>(state.range(0)))) std::abort();
    benchmark::DoNotOptimize(sink.written());
  }
  CountScriptBytes(state);
}
BENCHMARK(BM_RewriteStream)->Arg(64 << 10)->Arg(256 << 10)->Arg(kStreamBlockSize)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ibconv::bench

BENCHMARK_MAIN();
