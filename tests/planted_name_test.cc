// In a sticky folder that others can write (/tmp, /var/tmp, a shared upload
// folder), another user can make the OUTPUT's name before the run: a link to
// the runner's own file, a dangling link to where they want a file made, a
// file of their own to read what is written, a FIFO. Such a name is refused,
// named in the message, and nothing is written through it; names of the
// runner's own, or of the folder's owner, go on as before, and so does a
// script converted in place, whoever owns it. Run with the real ibconv, as
// root and as an ordinary user, in a folder of its own on a small tmpfs with
// the kernel's protected_* rules left aside (they guard only where set).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/fault_support.h"
#include "tests/program_copy.h"
#include "tests/run_ibconv.h"
#include "tests/test_support.h"

namespace ibconv {
namespace {

constexpr uid_t kNobody = 65534;
constexpr uid_t kAnotherUser = 65533;

const std::string kScript = Clauses('a', 20);
const std::string kPrecious = "the runner's own file\r\n";

struct Owner {
  uid_t uid;
  mode_t mode;
};
Owner OwnerOf(const std::string& path) {
  struct stat st = {};
  ::lstat(path.c_str(), &st);
  return {st.st_uid, st.st_mode & 07777};
}

std::string Refusal(const std::string& output, const std::string& entry) {
  return "ibconv: Cannot create file " + output + " (" + entry +
         " is another user's, in a sticky folder that others can write: it is neither followed nor written "
         "through)\n";
}

// The place of a run: a 0755 folder holding a copy of ibconv, a folder of
// the runner's own ("home"), and on a small tmpfs a shared sticky folder
// owned by root ("shared", 1777), one owned by another user ("upload",
// 1777) and a group-writable sticky one ("team", 1770, of the runner's
// group).
class SharedPlace : protected ProgramCopy {
 public:
  SharedPlace(uid_t runner, uid_t planter) : runner_(runner), planter_(planter) {
    home_ = Folder(folder_ / "home", runner, runner, 0755);
    disk_ = std::make_unique<SmallFileSystem>(folder_ / "disk", "size=1m,mode=0755");
    shared_ = Folder(folder_ / "disk/shared", 0, 0, 01777);
    upload_ = Folder(folder_ / "disk/upload", planter, planter, 01777);
    team_ = Folder(folder_ / "disk/team", 0, runner, 01770);
  }
  bool ready() const { return disk_->mounted(); }
  const std::string& home() const { return home_; }
  const std::string& shared() const { return shared_; }
  const std::string& upload() const { return upload_; }
  const std::string& team() const { return team_; }
  uid_t runner() const { return runner_; }
  uid_t planter() const { return planter_; }

  /// A file made by `owner` with `mode`.
  void File(const std::string& path, const std::string& bytes, uid_t owner, mode_t mode) const {
    WriteBytes(path, bytes);
    EXPECT_EQ(::chown(path.c_str(), owner, owner), 0) << path;
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
  }
  /// A symbolic link made by `owner`.
  void Link(const std::string& path, const std::string& to, uid_t owner) const {
    EXPECT_EQ(::symlink(to.c_str(), path.c_str()), 0) << path;
    EXPECT_EQ(::lchown(path.c_str(), owner, owner), 0) << path;
  }

  RunResult Run(const std::vector<std::string>& arguments) const {
    RunOptions options;
    options.program = program_;
    if (runner_ != 0) options.user = runner_;
    return RunIbconv(arguments, options);
  }

 private:
  static std::string Folder(const std::string& path, uid_t owner, gid_t group, mode_t mode) {
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    EXPECT_EQ(::chown(path.c_str(), owner, group), 0) << path;
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
    return path;
  }

  uid_t runner_;
  uid_t planter_;
  std::string home_;
  std::unique_ptr<SmallFileSystem> disk_;
  std::string shared_;
  std::string upload_;
  std::string team_;
};

TEST(PlantedNameTest, ANamePlantedByAnotherUserInASharedStickyFolderIsRefusedAndNothingWrittenThroughIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as other users and to mount";
  struct Case {
    const char* name;
    // Makes what the planter leaves; returns the OUTPUT and the name refused.
    std::function<std::pair<std::string, std::string>(const SharedPlace&)> plant;
    // What must hold after the run besides the refusal.
    std::function<void(const SharedPlace&, const std::string& name)> check;
  };
  const Case cases[] = {
      {"a link to the runner's own file",
       [](const SharedPlace& p) {
         p.File(p.home() + "/precious.sql", kPrecious, p.runner(), 0600);
         p.Link(p.shared() + "/out.sql", p.home() + "/precious.sql", p.planter());
         return std::pair{p.shared() + "/out.sql", p.shared() + "/out.sql"};
       },
       [](const SharedPlace& p, const std::string& name) {
         EXPECT_EQ(ReadBytes(p.home() + "/precious.sql"), kPrecious) << name;
         EXPECT_EQ(OwnerOf(p.home() + "/precious.sql").mode, 0600u) << name;
         EXPECT_EQ(std::filesystem::read_symlink(p.shared() + "/out.sql"), p.home() + "/precious.sql") << name;
       }},
      {"a dangling link into the runner's folder",
       [](const SharedPlace& p) {
         p.Link(p.shared() + "/out.sql", p.home() + "/made.sql", p.planter());
         return std::pair{p.shared() + "/out.sql", p.shared() + "/out.sql"};
       },
       [](const SharedPlace& p, const std::string& name) {
         EXPECT_EQ(::access((p.home() + "/made.sql").c_str(), F_OK), -1) << name;
       }},
      {"a world-writable file of theirs",
       [](const SharedPlace& p) {
         p.File(p.shared() + "/out.sql", "", p.planter(), 0666);
         return std::pair{p.shared() + "/out.sql", p.shared() + "/out.sql"};
       },
       [](const SharedPlace& p, const std::string& name) {
         EXPECT_EQ(ReadBytes(p.shared() + "/out.sql"), "") << name;
         EXPECT_EQ(OwnerOf(p.shared() + "/out.sql").uid, p.planter()) << name;
       }},
      {"a link to a folder of the runner's on the way",
       [](const SharedPlace& p) {
         p.Link(p.shared() + "/drop", p.home(), p.planter());
         return std::pair{p.shared() + "/drop/out.sql", p.shared() + "/drop"};
       },
       [](const SharedPlace& p, const std::string& name) {
         EXPECT_EQ(::access((p.home() + "/out.sql").c_str(), F_OK), -1) << name;
       }},
      {"the runner's own link leading through one of theirs",
       [](const SharedPlace& p) {
         p.File(p.home() + "/precious.sql", kPrecious, p.runner(), 0600);
         p.Link(p.shared() + "/theirs.sql", p.home() + "/precious.sql", p.planter());
         p.Link(p.shared() + "/mine.sql", "theirs.sql", p.runner());
         return std::pair{p.shared() + "/mine.sql", p.shared() + "/theirs.sql"};
       },
       [](const SharedPlace& p, const std::string& name) {
         EXPECT_EQ(ReadBytes(p.home() + "/precious.sql"), kPrecious) << name;
       }},
      {"a link in a group-writable sticky folder",
       [](const SharedPlace& p) {
         p.File(p.home() + "/precious.sql", kPrecious, p.runner(), 0600);
         p.Link(p.team() + "/out.sql", p.home() + "/precious.sql", p.planter());
         return std::pair{p.team() + "/out.sql", p.team() + "/out.sql"};
       },
       [](const SharedPlace& p, const std::string& name) {
         EXPECT_EQ(ReadBytes(p.home() + "/precious.sql"), kPrecious) << name;
       }},
  };
  for (const uid_t runner : {uid_t{0}, kNobody}) {
    SharedPlace place(runner, runner == 0 ? kNobody : kAnotherUser);
    if (!place.ready()) GTEST_SKIP() << "cannot mount a small file system here";
    place.File(place.home() + "/db.sql", kScript, runner, 0644);
    for (const Case& c : cases) {
      const std::string name = std::string(c.name) + (runner == 0 ? ", as root" : ", as an ordinary user");
      const auto [output, refused] = c.plant(place);
      const RunResult run = place.Run({place.home() + "/db.sql", output});
      EXPECT_EQ(run.status, 1) << name;
      EXPECT_EQ(run.err, Refusal(output, refused)) << name;
      EXPECT_EQ(ReadBytes(place.home() + "/db.sql"), kScript) << name;
      c.check(place, name);
      // No temporary file left anywhere; then a clean place for the next.
      for (const std::string& folder : {place.home(), place.shared(), place.team()}) {
        for (const std::string& left : NamesIn(folder)) {
          EXPECT_EQ(left.find(".ibconv-"), std::string::npos) << name << ": " << left;
          if (left != "db.sql") ::unlink((folder + "/" + left).c_str());
        }
      }
    }
  }
}

TEST(PlantedNameTest, AFifoPlantedByAnotherUserIsNeverWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as other users and to mount";
  for (const uid_t runner : {uid_t{0}, kNobody}) {
    SharedPlace place(runner, runner == 0 ? kNobody : kAnotherUser);
    if (!place.ready()) GTEST_SKIP() << "cannot mount a small file system here";
    place.File(place.home() + "/db.sql", kScript, runner, 0644);
    const std::string fifo = place.shared() + "/out.sql";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(::chown(fifo.c_str(), place.planter(), place.planter()), 0);
    ::chmod(fifo.c_str(), 0666);
    // The planter's end, held open so that a run writing into it would not
    // wait and what it wrote could be read.
    const int reader = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const RunResult run = place.Run({place.home() + "/db.sql", fifo});
    EXPECT_EQ(run.status, 1) << runner;
    EXPECT_EQ(run.err, Refusal(fifo, fifo)) << runner;
    char got[64];
    EXPECT_EQ(::read(reader, got, sizeof got), -1) << runner << ": the script went into the FIFO";
    ::close(reader);
  }
}

TEST(PlantedNameTest, NamesOfTheRunnersOwnOrTheFoldersOwnerAndInPlaceRunsGoOnAsBefore) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as other users and to mount";
  struct Case {
    const char* name;
    bool as_root_only;
    // Makes the files; returns the arguments and the file that must hold
    // the conversion.
    std::function<std::pair<std::vector<std::string>, std::string>(const SharedPlace&)> make;
    Owner owner;  // of the converted file; uid 1 stands for the runner
  };
  constexpr uid_t kRunner = 1;
  const Case cases[] = {
      {"a new name", false,
       [](const SharedPlace& p) {
         return std::pair{std::vector<std::string>{p.home() + "/db.sql", p.shared() + "/out.sql"},
                          p.shared() + "/out.sql"};
       },
       {kRunner, 0644}},
      {"an older output of the runner's", false,
       [](const SharedPlace& p) {
         p.File(p.shared() + "/out.sql", "older\r\n", p.runner(), 0640);
         return std::pair{std::vector<std::string>{p.home() + "/db.sql", p.shared() + "/out.sql"},
                          p.shared() + "/out.sql"};
       },
       {kRunner, 0640}},
      {"the runner's own link into their folder", false,
       [](const SharedPlace& p) {
         p.Link(p.shared() + "/out.sql", p.home() + "/out.sql", p.runner());
         return std::pair{std::vector<std::string>{p.home() + "/db.sql", p.shared() + "/out.sql"},
                          p.home() + "/out.sql"};
       },
       {kRunner, 0644}},
      {"a file of the folder's owner", true,
       [](const SharedPlace& p) {
         p.File(p.upload() + "/out.sql", "older\r\n", p.planter(), 0644);
         return std::pair{std::vector<std::string>{p.home() + "/db.sql", p.upload() + "/out.sql"},
                          p.upload() + "/out.sql"};
       },
       {kNobody, 0644}},
      {"another user's script converted in place", true,
       [](const SharedPlace& p) {
         p.File(p.shared() + "/theirs.sql", kScript, p.planter(), 0640);
         return std::pair{std::vector<std::string>{"-i", p.shared() + "/theirs.sql"}, p.shared() + "/theirs.sql"};
       },
       {kNobody, 0640}},
      {"another user's script named as its own OUTPUT", true,
       [](const SharedPlace& p) {
         p.File(p.shared() + "/theirs.sql", kScript, p.planter(), 0640);
         return std::pair{std::vector<std::string>{p.shared() + "/theirs.sql", p.shared() + "/theirs.sql"},
                          p.shared() + "/theirs.sql"};
       },
       {kNobody, 0640}},
  };
  for (const uid_t runner : {uid_t{0}, kNobody}) {
    SharedPlace place(runner, runner == 0 ? kNobody : kAnotherUser);
    if (!place.ready()) GTEST_SKIP() << "cannot mount a small file system here";
    for (const Case& c : cases) {
      if (c.as_root_only && runner != 0) continue;
      const std::string name = std::string(c.name) + (runner == 0 ? ", as root" : ", as an ordinary user");
      place.File(place.home() + "/db.sql", kScript, runner, 0644);
      const auto [arguments, converted] = c.make(place);
      const RunResult run = place.Run(arguments);
      EXPECT_EQ(run.status, 0) << name << ": " << run.err;
      EXPECT_EQ(run.err, "") << name;
      EXPECT_EQ(ReadBytes(converted), ConvertedText(kScript)) << name;
      const Owner got = OwnerOf(converted);
      EXPECT_EQ(got.uid, c.owner.uid == kRunner ? runner : c.owner.uid) << name;
      EXPECT_EQ(got.mode, c.owner.mode) << name;
      for (const std::string& folder : {place.shared(), place.upload(), place.home()}) {
        for (const std::string& left : NamesIn(folder)) {
          EXPECT_EQ(left.find(".ibconv-"), std::string::npos) << name << ": " << left;
          ::unlink((folder + "/" + left).c_str());
        }
      }
    }
  }
}

}  // namespace
}  // namespace ibconv
