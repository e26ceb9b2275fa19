// Windows has no path for a redirected standard input or output: "-" reads
// the standard input handle whole, as a pipe is read, and writes into the
// standard output stream. The script is shared for reading only while open,
// so no redirection can write onto it meanwhile.
#include <windows.h>

#include "app/command_line.h"
#include "app/standard_streams.h"
#include "app/stream_sink.h"
#include "files/convert_file.h"
#include "conversion/script_error.h"

namespace ibconv {
namespace {

// What was read from standard input, read again from its start at each Read.
class StandardInputScript : public ScriptFile {
 public:
  explicit StandardInputScript(std::string text) : text_(std::move(text)) {}
  void Read(const ScriptReader& read) override {
    TextSource in(text_);
    read(in, text_.size());
  }
  void CheckPathStillNamesIt() const override {}

 private:
  std::string text_;
};

}  // namespace

std::unique_ptr<ScriptFile> OpenStandardInput() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) throw ScriptError(ScriptError::kCannotOpen, kStandardStream);
  std::string text;
  char block[64 << 10];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(input, block, sizeof block, &got, nullptr)) {
      if (::GetLastError() == ERROR_BROKEN_PIPE) break;  // the writer closed its end
      throw ScriptError(ScriptError::kReadFailed);
    }
    if (got == 0) break;
    text.append(block, got);
  }
  return std::make_unique<StandardInputScript>(std::move(text));
}

void ConvertNamingStandardStreams(const std::string& source, const std::string& target, std::ostream& out) {
  if (source != kStandardStream && target != kStandardStream) return ConvertFile(source, target);
  std::unique_ptr<ScriptFile> script = source == kStandardStream ? OpenStandardInput() : OpenScript(source);
  if (target != kStandardStream) {
    const std::unique_ptr<ReplacementFile> output = OpenReplacement(target);
    ConvertScript(*script, source, *output);
    output->Commit();
    return;
  }
  StreamSink sink(out);
  ConvertScript(*script, source, sink);
  if (!out.flush()) throw ScriptError(ScriptError::kWriteFailed);
}

}  // namespace ibconv
