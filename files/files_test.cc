/*
 * Runs the file system behind SystemFileSystem() against real files, links and devices, using
 * POSIX calls to set up each state and inspect the result. The replacement tests save through
 * OpenReplacement, then check the bytes, the mode bits and the folder's full list of names, so a
 * stray temporary file shows up. The script tests open a file, alter it at a chosen moment and
 * check whether reading reports the change. Errors are caught as ScriptError and compared as exact
 * text. Two tests fork, so that a file-size limit applies to the child alone.
 */
#include "files/file_system.h"

#include "app/message_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>

#include "conversion/script_error.h"
#include "tests/test_support.h"

namespace ibconv {
namespace {

// Saves `text` to `path` and returns the error message, or "" on success.
std::string SaveText(const std::string& path, const std::string& text) {
  // When a step throws, `out` is destroyed before the handler runs, so a caller that gets an error
  // text can already check that the temporary file is gone.
  try {
    std::unique_ptr<ReplacementFile> out = SystemFileSystem().OpenReplacement(path);
    out->Write(text.data(), text.size());
    out->Commit();
    return "";
  } catch (const ScriptError& e) {
    return FailureText(e);
  }
}

// Uses lstat, so a symbolic link reports itself and not its target. The result includes the file
// type, which is why callers mask it with 07777 to compare permissions.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

TEST(ReplacementFileTest, ReplacesAFileAndLeavesNothingElseBehind) {
  TempFolder folder;
  // The old text is longer than the new, so writing over it without truncating would leave a
  // visible tail.
  WriteBytes(folder / "t.sql", "old content that is longer");
  EXPECT_EQ(SaveText(folder / "t.sql", "new"), "");
  EXPECT_EQ(ReadBytes(folder / "t.sql"), "new");
  EXPECT_EQ(NamesIn(folder.path()), std::set<std::string>{"t.sql"});
}

TEST(ReplacementFileTest, KeepsThePermissionBitsOfTheReplacedFile) {
  TempFolder folder;
  // 0444 can be saved because replacing a file by rename needs rights on the folder, not on the
  // file. 02755 covers a bit above the usual nine.
  const mode_t modes[] = {0600, 0640, 0755, 0444, 02755};
  for (mode_t mode : modes) {
    const std::string path = folder / "t.sql";
    WriteBytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    EXPECT_EQ(SaveText(path, "new"), "");
    EXPECT_EQ(ModeOf(path) & 07777, mode) << std::oct << mode;
    EXPECT_EQ(ReadBytes(path), "new");
  }
}

TEST(ReplacementFileTest, ANewFileGetsTheUsualModeNotATemporaryFilesMode) {
  TempFolder folder;
  const mode_t masks[] = {022, 077, 002};
  for (mode_t mask : masks) {
    // The mask prints in decimal, so 022 gives new18.sql. A separate name for each mask makes
    // every save create a file instead of inheriting the mode of the last one.
    const std::string path = folder / ("new" + std::to_string(mask) + ".sql");
    // The umask belongs to the whole process, so it is put back before anything is checked.
    mode_t old_mask = ::umask(mask);
    std::string error = SaveText(path, "x");
    ::umask(old_mask);
    EXPECT_EQ(error, "");
    // 022 gives 0644, 077 gives 0600 and 002 gives 0664. A private temporary file's 0600 left in
    // place would fail the first and last.
    EXPECT_EQ(ModeOf(path) & 07777, 0666 & ~mask) << "umask " << std::oct << mask;
  }
}

TEST(ReplacementFileTest, ReplacesTheFileASymbolicLinkPointsToAndKeepsTheLink) {
  TempFolder folder;
  ASSERT_EQ(::mkdir((folder / "real").c_str(), 0755), 0);
  WriteBytes(folder / "real/t.sql", "old");
  ASSERT_EQ(::chmod((folder / "real/t.sql").c_str(), 0640), 0);
  // A relative link is resolved from the folder that holds it, not from the working directory.
  ASSERT_EQ(::symlink("real/t.sql", (folder / "link.sql").c_str()), 0);  // relative
  ASSERT_EQ(::symlink("link.sql", (folder / "link2.sql").c_str()), 0);   // a chain
  // The save has to follow link2.sql to link.sql to real/t.sql. A rename over either link would
  // turn it into a regular file.
  EXPECT_EQ(SaveText(folder / "link2.sql", "new"), "");
  EXPECT_TRUE(S_ISLNK(ModeOf(folder / "link.sql")));
  EXPECT_TRUE(S_ISLNK(ModeOf(folder / "link2.sql")));
  EXPECT_EQ(ReadBytes(folder / "real/t.sql"), "new");
  EXPECT_EQ(ModeOf(folder / "real/t.sql") & 07777, 0640u);
  EXPECT_EQ(NamesIn(folder / "real"), std::set<std::string>{"t.sql"});

  // A link to a file that does not exist yet creates that file.
  ASSERT_EQ(::symlink((folder / "real/new.sql").c_str(), (folder / "dangling.sql").c_str()), 0);
  EXPECT_EQ(SaveText(folder / "dangling.sql", "made"), "");
  EXPECT_TRUE(S_ISLNK(ModeOf(folder / "dangling.sql")));
  EXPECT_EQ(ReadBytes(folder / "real/new.sql"), "made");
}

TEST(ReplacementFileTest, UncreatableTargetsFailWithCannotCreate) {
  TempFolder folder;
  ASSERT_EQ(::mkdir((folder / "sub").c_str(), 0755), 0);
  // Each with the system's reason.
  const std::pair<std::string, std::string> targets[] = {
      {folder / "missing/t.sql", "No such file or directory"},
      {folder / "sub", "Is a directory"},
      {"", "No such file or directory"},
      {folder / std::string(300, 'n'), "File name too long"},
  };
  for (const auto& [target, reason] : targets) {
    // The target appears as given: the empty one yields two spaces in a row, "Cannot create file
    // (No such file or directory)".
    EXPECT_EQ(SaveText(target, "x"), "Cannot create file " + target + " (" + reason + ")");
  }
  EXPECT_EQ(NamesIn(folder.path()), std::set<std::string>{"sub"});
  EXPECT_TRUE(NamesIn(folder / "sub").empty());
}

TEST(ReplacementFileTest, AFullDeviceGivesStreamWriteError) {
  // On Linux /dev/full opens normally and refuses each write as if no space were left, so the
  // failure comes after the opening.
  EXPECT_EQ(SaveText("/dev/full", "x"), "Stream write error");
}

TEST(ReplacementFileTest, ADeviceIsWrittenDirectly) {
  EXPECT_EQ(SaveText("/dev/null", "x"), "");
  // A rename over the path would have left a regular file here instead of the character device.
  EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));
}

TEST(ReplacementFileTest, AFailedWriteKeepsTheOldFileAndRemovesTheTemporary) {
  // A file-size limit makes the write fail part-way, as a full disk would.
  TempFolder folder;
  const std::string path = folder / "t.sql";
  const std::string old_content(5000, 'o');
  WriteBytes(path, old_content);
  // The child reports through this pipe, since an expectation that failed in it would not reach
  // the parent's test results.
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Applies to the child only. With SIGXFSZ ignored, a write past 1000 bytes returns an error
    // instead of killing the process.
    struct rlimit limit = {1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error = SaveText(path, std::string(100000, 'n'));
    // The size limit does not apply to pipes, so the message gets through. The _exit below then
    // ends the child without running the destructor of `folder`, which the parent still uses.
    ssize_t ignored = ::write(pipe_ends[1], error.data(), error.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  char message[200] = {};
  // The parent has closed its own write end, so a child that dies silently gives end of file here
  // instead of a wait without end.
  ssize_t got = ::read(pipe_ends[0], message, sizeof(message) - 1);
  ::close(pipe_ends[0]);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(std::string(message, got > 0 ? got : 0), "Stream write error");
  EXPECT_EQ(ReadBytes(path), old_content);
  EXPECT_EQ(NamesIn(folder.path()), std::set<std::string>{"t.sql"});
}

TEST(ReplacementFileTest, AReplacementLeftUncommittedKeepsTheOldFile) {
  // Dropped while written (an error on the way) or once closed (the
  // caller's last check refused it): the temporary file goes either way.
  for (const bool closed : {false, true}) {
    TempFolder folder;
    WriteBytes(folder / "t.sql", "old");
    {
      std::unique_ptr<ReplacementFile> out = SystemFileSystem().OpenReplacement(folder / "t.sql");
      out->Write("partial", 7);
      // The second name is the temporary file, which sits beside the target while it is being
      // written.
      EXPECT_EQ(NamesIn(folder.path()).size(), 2u);
      if (closed) out->Close();
    }
    EXPECT_EQ(ReadBytes(folder / "t.sql"), "old") << closed;
    EXPECT_EQ(NamesIn(folder.path()), std::set<std::string>{"t.sql"}) << closed;
  }
}

TEST(ReplacementFileTest, AFileWhoseWriteFailedIsNeverCommitted) {
  // A file-size limit cuts the write short; a caller that went on to the
  // commit anyway would put a short file in place of the old one.
  TempFolder folder;
  const std::string path = folder / "t.sql";
  WriteBytes(path, std::string(5000, 'o'));
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string errors;
    std::unique_ptr<ReplacementFile> out = SystemFileSystem().OpenReplacement(path);
    const std::string text(100000, 'n');
    // Each step runs even if the one before it threw, because the try is inside the loop.
    for (const std::function<void()>& step : std::initializer_list<std::function<void()>>{
             [&] { out->Write(text.data(), text.size()); }, [&] { out->Close(); }, [&] { out->Commit(); }}) {
      try {
        step();
        errors += "ok;";
      } catch (const ScriptError& e) {
        errors += FailureText(e) + ";";
      }
    }
    // Must come before _exit, which runs no destructors: the temporary file would otherwise stay
    // and fail the parent's check of the folder.
    out.reset();
    ssize_t ignored = ::write(pipe_ends[1], errors.data(), errors.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  char message[200] = {};
  ssize_t got = ::read(pipe_ends[0], message, sizeof(message) - 1);
  ::close(pipe_ends[0]);
  ::waitpid(child, nullptr, 0);
  // The failure sticks: after the failed write, both the close and the commit report it again
  // instead of succeeding.
  EXPECT_EQ(std::string(message, got > 0 ? got : 0), "Stream write error;Stream write error;Stream write error;");
  EXPECT_EQ(ReadBytes(path), std::string(5000, 'o'));
  EXPECT_EQ(NamesIn(folder.path()), std::set<std::string>{"t.sql"});
}

/// Everything `in` hands out.
std::string ReadAllOf(ByteSource& in) {
  // Smaller than the test files of 1000 bytes and more, so reading them takes several calls; a
  // result of 0 ends the loop.
  char block[100];
  std::string all;
  while (std::size_t got = in.Read(block, sizeof block)) all.append(block, got);
  return all;
}

/// The text of `script`, read once more from its start; or the error.
std::string ReadScript(ScriptFile& script) {
  std::string text;
  try {
    // Read may throw after the callback has filled `text`; the error is then returned and the text
    // dropped.
    script.Read([&](ByteSource& in, std::size_t) { text = ReadAllOf(in); });
  } catch (const ScriptError& e) {
    return FailureText(e);
  }
  return text;
}

TEST(OpenScriptTest, ReadsEveryByteAsOftenAsAsked) {
  TempFolder folder;
  std::string bytes;
  // 7 and 256 share no factor, so each run of 256 bytes holds every byte value once, including
  // zero and both line-end characters.
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 7 % 256);
  WriteBytes(folder / "b", bytes);
  std::unique_ptr<ScriptFile> script = SystemFileSystem().OpenScript(folder / "b");
  EXPECT_EQ(ReadScript(*script), bytes);
  EXPECT_EQ(ReadScript(*script), bytes);
}

TEST(OpenScriptTest, TheKeptScriptOutlivesItsNameButNotAChangeInPlace) {
  // What the window meets between a pick and a save.
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> change;
    bool read_refused;  // reading it again says it changed
    bool name_moved;    // its path no longer names it
  };
  const Case cases[] = {
      {"untouched", [](const std::string&) {}, false, false},
      {"replaced by a new file, as editors save",
       [](const std::string& path) {
         // The rename gives the path a different file, while the open script still holds the
         // original one.
         WriteBytes(path + ".new", "other\n");
         ::rename((path + ".new").c_str(), path.c_str());
       },
       false, true},
      {"removed", [](const std::string& path) { ::unlink(path.c_str()); }, false, true},
      {"rewritten in place", [](const std::string& path) { WriteBytes(path, "other text\n"); }, true, true},
      {"cut short", [](const std::string& path) { EXPECT_EQ(::truncate(path.c_str(), 3), 0); }, true, true},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string path = folder / "db.sql";
    WriteBytes(path, "original\n");
    std::unique_ptr<ScriptFile> script = SystemFileSystem().OpenScript(path);
    c.change(path);
    const std::string changed = "File " + path + " changed while it was being read";
    // The in-place changes also alter the size, from 9 bytes to 11 or to 3, so noticing them does
    // not depend on the clock.
    EXPECT_EQ(ReadScript(*script), c.read_refused ? changed : "original\n") << c.name;
    std::string named = "";
    try {
      // Stricter than its name: the two in-place cases fail here too, although the path still
      // leads to the same file.
      script->CheckPathStillNamesIt();
    } catch (const ScriptError& e) {
      named = FailureText(e);
    }
    EXPECT_EQ(named, c.name_moved ? changed : "") << c.name;
  }
}

TEST(OpenScriptTest, RefusesAFileChangedWhileReadOrNotReadToItsEnd) {
  // Each case reads the file through the source it is given, doing
  // something to the file on the way.
  struct Case {
    const char* name;
    std::function<void(ByteSource&, const std::string& path)> read;
    bool refused;
  };
  auto read_all = ReadAllOf;
  const Case cases[] = {
      {"read whole", [&](ByteSource& in, const std::string&) { EXPECT_EQ(read_all(in).size(), 1000u); }, false},
      {"not read to its end",
       [](ByteSource& in, const std::string&) {
         char block[100];
         in.Read(block, sizeof block);
       },
       true},
      {"appended to while read",
       [&](ByteSource& in, const std::string& path) {
         char block[100];
         in.Read(block, sizeof block);
         // The unnamed stream closes at the end of this statement, so the 5 added bytes are in the
         // file before reading goes on.
         std::ofstream(path, std::ios::binary | std::ios::app) << "more\n";
         read_all(in);
       },
       true},
      {"rewritten at its size, a second later",
       [&](ByteSource& in, const std::string& path) {
         read_all(in);
         struct stat st;
         ASSERT_EQ(::stat(path.c_str(), &st), 0);
         WriteBytes(path, std::string(1000, 'y'));
         // The size stays 1000, so only the time can give the rewrite away. Moving it one second
         // past the old time keeps a coarse file clock from hiding it.
         const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
       },
       true},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string path = folder / "db.sql";
    WriteBytes(path, std::string(1000, 'x'));
    std::string error;
    try {
      // The unnamed script lives until the whole statement ends, so it stays open throughout the
      // callback.
      SystemFileSystem().OpenScript(path)->Read([&](ByteSource& in, std::size_t size) {
        EXPECT_EQ(size, 1000u) << c.name;
        c.read(in, path);
      });
    } catch (const ScriptError& e) {
      error = FailureText(e);
    }
    EXPECT_EQ(error, c.refused ? "File " + path + " changed while it was being read" : "") << c.name;
  }
}

}  // namespace
}  // namespace ibconv
