// A large script is mapped rather than read, so it is not a copy: these tests
// change its file between loading and saving, as another program might, and
// check that what is saved is the conversion of the script as loaded, or
// nothing at all.
#include "conversion/mapped_file.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "conversion/script_error.h"
#include "conversion/test_support.h"

namespace ibconv {
namespace {

/// A script of at least `size` bytes with foreign keys in it.
std::string ScriptOfSize(std::size_t size) {
  const std::string block =
      "alter table orders add\n  foreign key fk_cust (cust_id) references customers (id)\n"
      "  on delete restrict on update restrict;\n"
      "insert into orders values (1, 'restricted');\n";
  std::string text = Repeated(block, size / block.size() + 1);
  text.resize(size);
  return text;
}

/// Lets the clock move on, so that a write gets a modification time of its own.
void LetTheClockTick() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

struct FileChange {
  const char* name;
  std::function<void(const std::string& path)> apply;
  // The loaded file itself keeps its content: only its name moves on.
  bool loaded_file_unchanged;
};

const FileChange kChanges[] = {
    {"nothing", [](const std::string&) {}, true},
    {"removed", [](const std::string& path) { ::unlink(path.c_str()); }, true},
    {"replaced by another file",
     [](const std::string& path) {
       WriteBytes(path + ".new", "create table other (id integer);\n");
       ::rename((path + ".new").c_str(), path.c_str());
     },
     true},
    {"cut to half", [](const std::string& path) { ::truncate(path.c_str(), ::ibconv::kMapFromSize / 2); }, false},
    {"cut to nothing", [](const std::string& path) { ::truncate(path.c_str(), 0); }, false},
    {"appended to",
     [](const std::string& path) {
       int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
       ASSERT_EQ(::write(fd, "x\n", 2), 2);
       ::close(fd);
     },
     false},
    {"rewritten in place at the same size",
     [](const std::string& path) {
       LetTheClockTick();
       int fd = ::open(path.c_str(), O_WRONLY);
       ASSERT_EQ(::pwrite(fd, "FOREIGN", 7, 100), 7);
       ::close(fd);
     },
     false},
};

TEST(MappedFileTest, AScriptChangedAfterLoadingIsSavedAsLoadedOrNotAtAll) {
  TempFolder folder;
  const std::string source = folder / "db.sql";
  const std::string target = folder / "out.sql";
  // Just below the size from which files are mapped, a script is a copy and
  // never changes; from that size on it is watched.
  for (const std::size_t size : {kMapFromSize - 1, kMapFromSize, 3 * kMapFromSize + 5}) {
    const std::string original = ScriptOfSize(size);
    const std::string expected = ConvertedText(original);
    const bool mapped = size >= kMapFromSize;
    for (const FileChange& change : kChanges) {
      const std::string shown = std::string(change.name) + ", " + std::to_string(size) + " bytes";
      WriteBytes(source, original);
      WriteBytes(target, "old target");
      ScriptLines lines;
      lines.LoadFromFile(source);
      change.apply(source);
      RewriteForeignKeys(lines);
      if (change.loaded_file_unchanged || !mapped) {
        EXPECT_NO_THROW(lines.SaveToFile(target)) << shown;
        EXPECT_EQ(ReadBytes(target), expected) << shown;
      } else {
        try {
          lines.SaveToFile(target);
          ADD_FAILURE() << shown << ": saved";
        } catch (const ScriptError& e) {
          EXPECT_EQ(std::string(e.what()), "File " + source + " changed while it was being read") << shown;
        }
        EXPECT_EQ(ReadBytes(target), "old target") << shown;
      }
      EXPECT_EQ(NamesIn(folder.path()).size(), ::access(source.c_str(), F_OK) == 0 ? 2u : 1u)
          << shown << ": a temporary file was left";
    }
  }
}

TEST(MappedFileTest, AScriptSavedOverItsOwnFileCanBeSavedAgain) {
  // The window can save a converted script over the file it came from, and
  // then save it again: the list still holds the file it loaded, now unlinked.
  TempFolder folder;
  const std::string path = folder / "db.sql";
  const std::string original = ScriptOfSize(2 * kMapFromSize);
  WriteBytes(path, original);
  ScriptLines lines;
  lines.LoadFromFile(path);
  RewriteForeignKeys(lines);
  lines.SaveToFile(path);
  lines.SaveToFile(path);
  EXPECT_EQ(ReadBytes(path), ConvertedText(original));
}

TEST(MappedFileTest, AMappingMadeByAnotherCopyOfThisCodeIsReleasedWhereItWasMade) {
  // The program and its window module each hold a copy of this code; a
  // script that the program mapped (a failed batch run's) is dropped by the
  // window's. Each copy knows only its own mappings, so whatever one copy
  // maps and another releases must leave the first with room for as many.
  void* copy = ::dlopen(IBCONV_MAPPED_FILE_COPY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(copy, nullptr) << ::dlerror();
  using MapWithCopy = MappedFile* (*)(const char* path);
  const auto map_with_copy = reinterpret_cast<MapWithCopy>(::dlsym(copy, "ibconv_test_map_with_copy"));
  ASSERT_NE(map_with_copy, nullptr) << ::dlerror();
  TempFolder folder;
  const std::string path = folder / "db.sql";
  WriteBytes(path, ScriptOfSize(kMapFromSize));
  std::size_t first_round = 0;
  for (int round = 0; round < 3; ++round) {
    std::vector<std::unique_ptr<MappedFile>> mappings;  // released here, by this copy
    while (mappings.size() < 100) {
      MappedFile* mapping = map_with_copy(path.c_str());
      if (mapping == nullptr) break;
      mappings.emplace_back(mapping);
    }
    if (round == 0) {
      first_round = mappings.size();
      EXPECT_GT(first_round, 0u);
    } else {
      EXPECT_EQ(mappings.size(), first_round) << "round " << round;
    }
    for (const auto& mapping : mappings) EXPECT_NO_THROW(mapping->CheckUnchanged());
  }
  // The module stays loaded: its SIGBUS handler may be installed.
}

TEST(MappedFileDeathTest, ABusErrorElsewhereStillEndsTheProgram) {
  // Only faults in the scripts' own mappings are taken care of; any other
  // mapped file cut short ends the program as it always would.
  TempFolder folder;
  const std::string script = folder / "db.sql";
  WriteBytes(script, ScriptOfSize(kMapFromSize));
  const std::string other = folder / "other.bin";
  WriteBytes(other, std::string(8192, 'x'));
  EXPECT_EXIT(
      {
        ScriptLines lines;
        lines.LoadFromFile(script);  // a mapping of ours is watched
        int fd = ::open(other.c_str(), O_RDONLY);
        auto* bytes = static_cast<volatile const char*>(::mmap(nullptr, 8192, PROT_READ, MAP_SHARED, fd, 0));
        ::truncate(other.c_str(), 0);
        std::exit(bytes[4096]);
      },
#ifdef IBCONV_UNDER_SANITIZER
      // AddressSanitizer handled SIGBUS first: it reports the fault and exits.
      testing::ExitedWithCode(1), "AddressSanitizer: BUS");
#else
      testing::KilledBySignal(SIGBUS), "");
#endif
}

}  // namespace
}  // namespace ibconv
