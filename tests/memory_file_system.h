// A file system in memory that tests put in place of the real one whole, as
// ninja's tests put a VirtualFileSystem in place of its disk and LevelDB's
// an in-memory Env: files (bytes and a modification stamp), folders and
// symbolic links, with faults that the real disk seldom shows on every
// operation, reads included. The faults are rows of a table (`faults`), each
// counting the times it struck: a test whose fault never struck tests
// nothing.
#ifndef IBCONV_TESTS_MEMORY_FILE_SYSTEM_H_
#define IBCONV_TESTS_MEMORY_FILE_SYSTEM_H_

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "conversion/byte_stream.h"
#include "conversion/script_error.h"
#include "files/file_system.h"

namespace ibconv {

/// What goes wrong, and where.
enum class Fault {
  kOpenForReadFails,  // opening the script fails with `error`
  kOpenForWriteFails, // opening a replacement for the file fails with `error`
  kShortReads,       // each read gives at most `at_byte` bytes (at least one), the rest at the next
  kReadFails,        // the read that reaches byte `at_byte` fails (EIO): what comes before it is read
  kChangesWhileRead, // after the first read the file holds `bytes`, with a new stamp; strikes once
  kWriteFails,       // the write of byte `at_byte` fails (ENOSPC): what comes before it is written
  kCloseFails,       // the replacement's close fails: the file may be short
  kCommitFails,      // the rename into place is refused with `error`: the old file stays
};

/// A row of the fault table.
struct FaultRow {
  FaultRow(Fault fault, std::string path = {}, std::size_t at_byte = 0, std::string bytes = {}, int error = EACCES)
      : fault(fault), path(std::move(path)), at_byte(at_byte), bytes(std::move(bytes)), error(error) {}
  Fault fault;
  std::string path;       // the file it strikes, as the program names it; empty: every file
  std::size_t at_byte;
  std::string bytes;      // kChangesWhileRead: what the file holds after the change
  int error;              // kOpenFor...Fails, kCommitFails: the reason given
  int struck = 0;         // how many times it struck
};

class MemoryFileSystem : public FileSystem {
 public:
  /// The table of faults, looked at by every operation.
  std::vector<FaultRow> faults;

  /// Makes a file holding `bytes` at `path` (and the folders on the way), or
  /// gives the one there new bytes and a new stamp.
  void AddFile(const std::string& path, std::string bytes) {
    const std::string at = Resolved(path, /*follow_last=*/true);
    AddFolder(Folder(at));
    Node& node = Slot(at);
    if (node == nullptr || node->kind != Kind::kFile) node = std::make_shared<Entry>(Kind::kFile);
    node->bytes = std::move(bytes);
    node->stamp = ++clock_;
  }
  void AddFolder(const std::string& path) {
    const std::string at = Resolved(path, true);
    if (at == "/") return;
    AddFolder(Folder(at));
    Node& node = Slot(at);
    if (node == nullptr) node = std::make_shared<Entry>(Kind::kFolder);
  }
  /// A symbolic link at `path` to `target` (relative to the link's folder
  /// unless it starts with '/').
  void AddLink(const std::string& path, const std::string& target) {
    const std::string at = Resolved(path, false);
    AddFolder(Folder(at));
    Slot(at) = std::make_shared<Entry>(Kind::kLink, target);
  }
  /// What standard input ("-") holds.
  void SetStandardInput(std::string bytes) { standard_input_ = std::move(bytes); }

  /// The bytes of the file `path` leads to; nothing where it leads to none.
  std::optional<std::string> BytesOf(const std::string& path) const {
    const Entry* entry = Find(path);
    if (entry == nullptr || entry->kind != Kind::kFile) return std::nullopt;
    return entry->bytes;
  }
  /// Every entry by path: a file's bytes, "<folder>", or "<link to T>".
  std::map<std::string, std::string> Tree() const {
    std::map<std::string, std::string> tree;
    for (const auto& [path, node] : entries_) {
      tree[path] = node->kind == Kind::kFile     ? node->bytes
                   : node->kind == Kind::kFolder ? "<folder>"
                                                 : "<link to " + node->bytes + ">";
    }
    return tree;
  }

  PathKind KindOfPath(const std::string& path) override {
    const Entry* entry = Find(path);
    if (entry == nullptr) return PathKind::kMissing;
    return entry->kind == Kind::kFolder ? PathKind::kFolder : PathKind::kFile;
  }

  std::unique_ptr<ScriptFile> OpenScript(const std::string& path, ScriptReads = ScriptReads::kOnce) override {
    if (FaultRow* row = Strikes(Fault::kOpenForReadFails, path)) {
      throw ScriptError(ScriptError::kCannotOpen, path, std::strerror(row->error));
    }
    const std::string at = Resolved(path, true);
    const auto found = entries_.find(at);
    if (found == entries_.end()) throw ScriptError(ScriptError::kCannotOpen, path, std::strerror(ENOENT));
    if (found->second->kind != Kind::kFile) throw ScriptError(ScriptError::kCannotOpen, path, std::strerror(EISDIR));
    return std::make_unique<MemoryScript>(*this, path, found->second);
  }

  std::unique_ptr<ScriptFile> OpenStandardInput() override {
    return std::make_unique<StreamScript>(standard_input_);
  }
  // No path names the standard streams here: "-" is read and written as a
  // stream, as on Windows.
  std::string PathOfStandardStream(StandardStream) override { return {}; }
  // No descriptor of a process is a file here.
  OutputOfScript OutputOf(const std::string& output, const std::string& script) override {
    OutputOfScript seen;
    const Entry* entry = Find(script);
    const bool file = entry != nullptr && entry->kind == Kind::kFile;
    seen.in_place = output == script || (file && Resolved(output, true) == Resolved(script, true));
    if (seen.in_place && entry != nullptr && !file) seen.not_in_place = ScriptError(ScriptError::kNotInPlace, script);
    return seen;
  }

  std::unique_ptr<ReplacementFile> OpenReplacement(const std::string& path, Replacing = Replacing::kOutput) override {
    if (FaultRow* row = Strikes(Fault::kOpenForWriteFails, path)) {
      throw ScriptError(ScriptError::kCannotCreate, path, std::strerror(row->error));
    }
    const std::string at = Resolved(path, true);
    const auto folder = entries_.find(Folder(at));
    if (Folder(at) != "/" && (folder == entries_.end() || folder->second->kind != Kind::kFolder)) {
      throw ScriptError(ScriptError::kCannotCreate, path, std::strerror(ENOENT));
    }
    if (const Entry* old = Find(path); old != nullptr && old->kind == Kind::kFolder) {
      throw ScriptError(ScriptError::kCannotCreate, path, std::strerror(EISDIR));
    }
    return std::make_unique<MemoryReplacement>(*this, path, at);
  }

 private:
  enum class Kind { kFile, kFolder, kLink };
  struct Entry {
    explicit Entry(Kind kind, std::string bytes = {}, std::uint64_t stamp = 0)
        : kind(kind), bytes(std::move(bytes)), stamp(stamp) {}
    Kind kind;
    std::string bytes;  // a file's bytes, a link's target
    std::uint64_t stamp;
  };
  using Node = std::shared_ptr<Entry>;

  // A script as it was opened: read as far as its size then, by offset, and
  // refused when its size or stamp changed meanwhile, as the real one is.
  class MemoryScript : public ScriptFile {
   public:
    MemoryScript(MemoryFileSystem& files, std::string path, Node node)
        : files_(files), path_(std::move(path)), node_(std::move(node)),
          size_(node_->bytes.size()), stamp_(node_->stamp) {}
    void Read(const ScriptReader& read) override {
      Source source(*this);
      read(source, size_);
      if (node_->bytes.size() != size_ || node_->stamp != stamp_ || source.offset != size_) {
        throw ScriptError(ScriptError::kChanged, path_);
      }
    }
    void CheckPathStillNamesIt() const override {
      const auto found = files_.entries_.find(files_.Resolved(path_, true));
      if (found == files_.entries_.end() || found->second != node_ || node_->stamp != stamp_) {
        throw ScriptError(ScriptError::kChanged, path_);
      }
    }

   private:
    struct Source : ByteSource {
      explicit Source(MemoryScript& script) : script(script) {}
      std::size_t Read(char* into, std::size_t room) override {
        MemoryFileSystem& files = script.files_;
        room = std::min(room, script.size_ - std::min(offset, script.size_));
        if (FaultRow* row = files.Strikes(Fault::kShortReads, script.path_, false);
            row != nullptr && room > std::max<std::size_t>(row->at_byte, 1)) {
          ++row->struck;
          room = std::max<std::size_t>(row->at_byte, 1);
        }
        if (FaultRow* row = files.Strikes(Fault::kReadFails, script.path_, false);
            row != nullptr && offset + room > row->at_byte) {
          if (offset >= row->at_byte) {
            ++row->struck;
            throw ScriptError(ScriptError::kReadFailed);
          }
          room = row->at_byte - offset;  // up to the bad byte; the next read meets it
        }
        const std::string& bytes = script.node_->bytes;
        const std::size_t got = offset < bytes.size() ? std::min(room, bytes.size() - offset) : 0;
        std::memcpy(into, bytes.data() + offset, got);
        offset += got;
        if (got > 0) {
          if (const FaultRow* row = files.Strikes(Fault::kChangesWhileRead, script.path_)) {
            script.node_->bytes = row->bytes;
            script.node_->stamp = ++files.clock_;
          }
        }
        return got;
      }
      MemoryScript& script;
      std::size_t offset = 0;
    };
    MemoryFileSystem& files_;
    std::string path_;
    Node node_;
    std::size_t size_;
    std::uint64_t stamp_;
  };

  // Standard input: read once, as it comes.
  class StreamScript : public ScriptFile {
   public:
    explicit StreamScript(std::string bytes) : bytes_(std::move(bytes)) {}
    void Read(const ScriptReader& read) override {
      if (read_already_) throw ScriptError(ScriptError::kCannotOpen, kStandardStream);
      read_already_ = true;
      TextSource source(bytes_);
      read(source, 0);
    }
    void CheckPathStillNamesIt() const override {}

   private:
    std::string bytes_;
    bool read_already_ = false;
  };

  // A new file, kept aside until the commit puts it in place of the old one.
  class MemoryReplacement : public ReplacementFile {
   public:
    MemoryReplacement(MemoryFileSystem& files, std::string path, std::string at)
        : files_(files), path_(std::move(path)), at_(std::move(at)) {}
    void Commit(const std::string& backup = {}) override {
      Close();
      if (FaultRow* row = files_.Strikes(Fault::kCommitFails, path_)) {
        throw ScriptError(ScriptError::kCannotCreate, path_, std::strerror(row->error));
      }
      Node& slot = files_.Slot(at_);
      if (!backup.empty() && slot != nullptr) files_.Slot(files_.Resolved(backup, true)) = slot;  // a hard link
      slot = std::make_shared<Entry>(Kind::kFile, std::move(written_), ++files_.clock_);
    }
    bool WritesDirectly() const override { return false; }

   private:
    void WriteAll(const char* data, std::size_t size) override {
      if (FaultRow* row = files_.Strikes(Fault::kWriteFails, path_, false);
          row != nullptr && written_.size() + size > row->at_byte) {
        ++row->struck;
        written_.append(data, row->at_byte - written_.size());
        throw ScriptError(ScriptError::kWriteFailed);
      }
      written_.append(data, size);
    }
    void CloseFile() override {
      if (files_.Strikes(Fault::kCloseFails, path_)) throw ScriptError(ScriptError::kWriteFailed);
    }
    MemoryFileSystem& files_;
    std::string path_;
    std::string at_;
    std::string written_;
  };

  // The row of `fault` for `path`, counted as struck when `strikes`.
  FaultRow* Strikes(Fault fault, const std::string& path, bool strikes = true) {
    for (FaultRow& row : faults) {
      // A change is made once: the file then stays as it became.
      if (row.fault == Fault::kChangesWhileRead && row.struck > 0) continue;
      if (row.fault == fault && (row.path.empty() || row.path == path)) {
        if (strikes) ++row.struck;
        return &row;
      }
    }
    return nullptr;
  }

  static std::string Folder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
  }

  // `path` made absolute, its "." and ".." taken out and every link on the
  // way followed (the last one too, when `follow_last`), as the system
  // follows them; a loop is followed no further than the system would.
  std::string Resolved(const std::string& path, bool follow_last, int hops = 0) const {
    std::vector<std::string> parts;
    std::size_t start = 0;
    const std::string whole = path.starts_with('/') ? path : "/" + path;
    while (start < whole.size()) {
      const std::size_t end = std::min(whole.find('/', start), whole.size());
      const std::string part = whole.substr(start, end - start);
      start = end + 1;
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
        continue;
      }
      std::string so_far;
      for (const std::string& p : parts) so_far += "/" + p;
      const std::string here = so_far + "/" + part;
      const auto found = entries_.find(here);
      const bool last = start >= whole.size();
      if (found != entries_.end() && found->second->kind == Kind::kLink && (!last || follow_last) && hops < 40) {
        const std::string& target = found->second->bytes;
        const std::string rest = last ? "" : whole.substr(start - 1);
        return Resolved((target.starts_with('/') ? target : (so_far.empty() ? "/" : so_far + "/") + target) + rest,
                        follow_last, hops + 1);
      }
      parts.push_back(part);
    }
    std::string resolved;
    for (const std::string& p : parts) resolved += "/" + p;
    return resolved.empty() ? "/" : resolved;
  }
  const Entry* Find(const std::string& path) const {
    if (path.empty()) return nullptr;  // names nothing, as on the system
    const std::string at = Resolved(path, true);
    if (at == "/") return &root_;
    const auto found = entries_.find(at);
    return found == entries_.end() ? nullptr : found->second.get();
  }
  Node& Slot(const std::string& resolved) { return entries_[resolved]; }

  std::map<std::string, Node> entries_;
  Entry root_{Kind::kFolder};
  std::string standard_input_;
  std::uint64_t clock_ = 0;
};

}  // namespace ibconv

#endif  // IBCONV_TESTS_MEMORY_FILE_SYSTEM_H_
