// findings_cost SCRIPT [PAIRS [OUTPUT]]: what finding the lines that need a
// look adds to a conversion, in one process: SCRIPT is converted with the
// scanner beside the conversion, as the command line does it, and without
// it, in turn, PAIRS times (20 by default) after one warm-up pair; every
// other pair goes without first. The output is discarded, so that the figure
// is the conversion's own; or, with OUTPUT, saved there through the safe
// writer, as `ibconv SCRIPT OUTPUT` saves it, so that the system's writing is
// in both. Prints the ratios with/without pair by pair as one line:
//   MEDIAN MIN MAX Q1 Q3 WITH_MEDIAN_S WITHOUT_MEDIAN_S
// findings_cost SCRIPT --once with|without: one conversion into nowhere,
// with the scanner or without, for counting its instructions
// (`valgrind --tool=callgrind`), which a shared machine's noise does not move.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/message_table.h"
#include "conversion/script_error.h"
#include "conversion/shape_scanner.h"
#include "files/convert_file.h"
#include "files/files.h"
#include "bench/quantile.h"

using ibconv::bench::Quantile;

namespace {

/// Counts what it is given and keeps none of it.
class DiscardingSink : public ibconv::ByteSink {
 public:
  void Write(const char*, std::size_t size) override { bytes += size; }
  std::size_t bytes = 0;
};

/// Converts `script` once, with the scanner beside it or not, into nowhere
/// or, when `output` is not empty, into that file; returns the seconds it took
/// and sets `bytes` to the output's size.
double TimeConversion(ibconv::ScriptFile& script, const std::string& path, const std::string& output,
                      bool with_findings, std::size_t* bytes) {
  DiscardingSink discarded;
  ibconv::ShapeScanner scanner;
  const auto start = std::chrono::steady_clock::now();
  if (output.empty()) {
    ibconv::ConvertScript(script, path, discarded, {}, with_findings ? &scanner : nullptr);
    *bytes = discarded.bytes;
  } else {
    const std::unique_ptr<ibconv::ReplacementFile> out = ibconv::SystemFileSystem().OpenReplacement(output);
    ibconv::ConvertScript(script, path, *out, {}, with_findings ? &scanner : nullptr);
    out->Close();
    out->Commit();
    *bytes = static_cast<std::size_t>(std::filesystem::file_size(output));
  }
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[2]) == "--once") {
    const std::string mode = argv[3];
    if (mode != "with" && mode != "without") {
      std::fprintf(stderr, "usage: findings_cost SCRIPT --once with|without\n");
      return 2;
    }
    try {
      const std::unique_ptr<ibconv::ScriptFile> script = ibconv::SystemFileSystem().OpenScript(argv[1]);
      std::size_t bytes = 0;
      TimeConversion(*script, argv[1], "", mode == "with", &bytes);
      std::printf("%zu bytes\n", bytes);
    } catch (const ibconv::ScriptError& error) {
      std::fprintf(stderr, "findings_cost: %s\n", ibconv::FailureText(error).c_str());
      return 1;
    }
    return 0;
  }
  const int pairs = argc >= 3 ? std::atoi(argv[2]) : 20;
  if (argc < 2 || argc > 4 || pairs < 1) {
    std::fprintf(stderr, "usage: findings_cost SCRIPT [PAIRS [OUTPUT]]\n");
    return 2;
  }
  const std::string path = argv[1];
  const std::string output = argc == 4 ? argv[3] : "";
  try {
    const std::unique_ptr<ibconv::ScriptFile> script = ibconv::SystemFileSystem().OpenScript(path);
    std::vector<double> ratios, with, without;
    for (int pair = -1; pair < pairs; ++pair) {
      double seconds[2];
      std::size_t bytes[2];
      for (int turn = 0; turn < 2; ++turn) {
        const int which = (pair & 1) != 0 ? 1 - turn : turn;  // 0: with the findings
        seconds[which] = TimeConversion(*script, path, output, which == 0, &bytes[which]);
      }
      if (bytes[0] != bytes[1]) {
        std::fprintf(stderr, "findings_cost: the two conversions wrote %zu and %zu bytes\n", bytes[0], bytes[1]);
        return 1;
      }
      if (pair < 0) continue;
      ratios.push_back(seconds[0] / seconds[1]);
      with.push_back(seconds[0]);
      without.push_back(seconds[1]);
    }
    std::printf("%.4f %.4f %.4f %.4f %.4f %.6f %.6f\n", Quantile(ratios, 0.5), Quantile(ratios, 0),
                Quantile(ratios, 1), Quantile(ratios, 0.25), Quantile(ratios, 0.75), Quantile(with, 0.5),
                Quantile(without, 0.5));
  } catch (const ibconv::ScriptError& error) {
    std::fprintf(stderr, "findings_cost: %s\n", ibconv::FailureText(error).c_str());
    return 1;
  }
  return 0;
}
