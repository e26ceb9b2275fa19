// Loads arbitrary bytes into the line list through a real file and checks what
// comes out: the lines are the text split at its line ends, lines can be read
// in any order, saving writes each line followed by CR LF and changes nothing
// else, and a file holding a NUL byte is refused, leaving the list as it was.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "conversion/script_error.h"
#include "conversion/script_lines.h"
#include "conversion/test_support.h"
#include "fuzz/fuzz_support.h"

namespace ibconv {
namespace {

// The file each input is written to, made once and removed at exit.
class ScratchFile {
 public:
  ScratchFile() {
    const char* folder = std::getenv("TMPDIR");
    path_ = std::string(folder ? folder : "/tmp") + "/ibconv-fuzz-XXXXXX";
    int fd = ::mkstemp(path_.data());
    FUZZ_CHECK(fd >= 0);
    ::close(fd);
  }
  ~ScratchFile() { ::unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

/// What `lines` hold, one line after the other with CR LF after each.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

/// `text` without its CR and LF bytes.
std::string WithoutLineEnds(std::string_view text) {
  std::string rest;
  for (char c : text) {
    if (c != '\r' && c != '\n') rest += c;
  }
  return rest;
}

/// Checks that `list` holds exactly `expected`, reading it in several orders.
void CheckLines(const ScriptLines& list, const std::vector<std::string>& expected,
                std::size_t stride) {
  const std::size_t n = expected.size();
  FUZZ_CHECK(list.Count() == n);
  for (std::size_t i = 0; i < n; ++i) FUZZ_CHECK(list.Get(i) == expected[i]);
  for (std::size_t i = n; i-- > 0;) FUZZ_CHECK(list.View(i) == expected[i]);
  // A walk that jumps back and forth, as the cached position and the
  // checkpoints must both serve it.
  for (std::size_t k = 0, i = 0; k < n; ++k, i = (i + stride) % n) {
    FUZZ_CHECK(list.View(i) == expected[i]);
  }
  try {
    list.Get(n);
    FUZZ_CHECK(!"Get past the end threw nothing");
  } catch (const ScriptError& error) {
    FUZZ_CHECK(error.what() == "List index out of bounds (" + std::to_string(n) + ")");
  }
}

/// Checks the save: exactly the lines with CR LF each, and apart from line
/// ends the very bytes of `text`.
void CheckSaved(const ScriptLines& list, const std::vector<std::string>& expected,
                std::string_view text) {
  const std::string saved = SavedText(list);
  FUZZ_CHECK(saved == Joined(expected));
  FUZZ_CHECK(WithoutLineEnds(saved) == WithoutLineEnds(text));
  for (std::size_t at = 0; at < saved.size(); ++at) {
    if (saved[at] == '\r') FUZZ_CHECK(at + 1 < saved.size() && saved[at + 1] == '\n');
    if (saved[at] == '\n') FUZZ_CHECK(at > 0 && saved[at - 1] == '\r');
  }
}

/// Checks NextLineContaining against a search of each line on its own.
void CheckSearch(const ScriptLines& list, const std::vector<std::string>& expected,
                 std::string_view pattern) {
  const NoCaseNeedle needle(pattern);
  std::size_t from = 0;
  for (;;) {
    std::size_t want = from;
    while (want < expected.size() &&
           reference::FindNoCase(expected[want], pattern) == std::string::npos) {
      ++want;
    }
    FUZZ_CHECK(list.NextLineContaining(from, needle) == want);
    if (want >= expected.size()) break;
    from = want + 1;
  }
}

}  // namespace
}  // namespace ibconv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ibconv;
  static const ScratchFile scratch;
  const std::string text(reinterpret_cast<const char*>(data), size);
  WriteBytes(scratch.path(), text);

  ScriptLines list;
  list.Add("kept");
  list.Add("");
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos) {
    try {
      list.LoadFromFile(scratch.path());
      FUZZ_CHECK(!"a file holding a NUL byte was loaded");
    } catch (const ScriptError& error) {
      FUZZ_CHECK(error.what() == "File " + scratch.path() +
                                     " is not a text script (NUL byte at offset " +
                                     std::to_string(nul) + ")");
    }
    CheckLines(list, {"kept", ""}, 1);
    // Text handed over directly ends at its first NUL.
    list.SetText(ByteBuffer(text));
  } else {
    list.LoadFromFile(scratch.path());
  }

  const std::string_view loaded = std::string_view(text).substr(0, nul);
  std::vector<std::string> expected = reference::SplitLines(loaded);
  const std::size_t stride = size > 0 ? 1 + data[0] % 97 : 1;
  CheckLines(list, expected, stride);
  CheckSearch(list, expected, ForeignKeyText);
  // A pattern from the input itself, which may hold a line end or NUL.
  CheckSearch(list, expected, std::string_view(text).substr(size / 2, 1 + size % 3));

  // Saving costs a large block under the sanitizers, so each input checks
  // one save: of the list as loaded, or after lines were put and added, which
  // then take the place of the loaded ones.
  if (stride % 2 == 0) {
    CheckSaved(list, expected, loaded);
    return 0;
  }
  for (std::size_t i = 0; i < expected.size(); i += stride) {
    expected[i] = "put " + std::to_string(i) + expected[i];
    list.Put(i, expected[i]);
  }
  expected.push_back(expected.empty() ? "added" : expected.front());
  list.Add(expected.back());
  CheckLines(list, expected, stride);
  CheckSearch(list, expected, "put 1");
  CheckSaved(list, expected, Joined(expected));
  return 0;
}
