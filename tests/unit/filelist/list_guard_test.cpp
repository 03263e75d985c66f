/*
 * Checks the handling of a list file on disk: finding it in any letter case, following links to
 * the file that is really written, locking it, and telling whether it lies outside its area.
 * Removal of a tree left by an unpacker is covered as well. The tests that touch the disk build
 * their files in a ScratchDir of their own, and all of them are skipped on a DOS file system,
 * where other path rules hold.
 */
#include "filelist/list_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/directory.h"
#include "platform/facts.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "scratch_dir.h"

namespace lomarix {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

void Touch(const fs::path& path) { std::ofstream(path) << "x\n"; }

// Only the file name is put in lower case, so FILES.BBS and files.bbs share one lock. The
// directory keeps its case, because /srv/lists may be another directory than /srv/Lists.
TEST(ListGuard, LockPathIsBesideTheListInLowerCase) {
  if (platform::DosFileSystem()) GTEST_SKIP() << "POSIX path rules; tests/windows has the DOS ones";
  struct {
    const char* list;
    const char* lock;
  } cases[] = {
      {"files.bbs", ".files.bbs.lock"},
      {"FILES.BBS", ".files.bbs.lock"},
      {"lists/AREA1.BBS", "lists/.area1.bbs.lock"},
      {"/srv/Lists/Area1.bbs", "/srv/Lists/.area1.bbs.lock"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(c.lock, ListLockPath(c.list));
  }
}

TEST(ListGuard, ListFoundInAnyCaseExactNameWins) {
  if (platform::DosFileSystem()) GTEST_SKIP() << "POSIX path rules; tests/windows has the DOS ones";
  ScratchDir dir("guard");
  // Ends in a slash so that the names in the table can simply be appended.
  std::string d = dir.path().string() + "/";
  struct {
    const char* why;
    std::vector<const char*> entries;
    const char* found;
    // Another list that matched but was not chosen; empty when there is none.
    const char* passed_over;
  } cases[] = {
      {"nothing there", {}, "files.bbs", ""},
      {"exact name", {"files.bbs"}, "files.bbs", ""},
      {"copied from DOS", {"FILES.BBS"}, "FILES.BBS", ""},
      {"both: exact wins", {"FILES.BBS", "files.bbs"}, "files.bbs", "FILES.BBS"},
      {"two others: first in byte order", {"Files.bbs", "FILES.BBS"}, "FILES.BBS", "Files.bbs"},
      {"a directory is no list", {"FILES.BBS/"}, "files.bbs", ""},
      {"other names do not count", {"FILES.BAK", "files.bbs.old"}, "files.bbs", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Each row starts from an empty directory. A files.bbs left from the row before would win over
    // the FILES.BBS of the next one.
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    for (std::string entry : c.entries) {
      // A trailing slash in the table asks for a directory instead of a file.
      if (entry.back() == '/') {
        fs::create_directories(d + entry);
      } else {
        Touch(d + entry);
      }
    }
    // The search is always for the lower case name. With only Files.bbs and FILES.BBS there, the
    // second byte decides: "I" (0x49) sorts before "i" (0x69), so FILES.BBS is found.
    FoundList found = FindList(d + "files.bbs");
    EXPECT_EQ(d + c.found, found.path);
    // Without this choice an empty entry would turn into the bare directory path and never match.
    EXPECT_EQ(*c.passed_over ? d + c.passed_over : "", found.passed_over);
  }
  // A dangling link is there: the caller must see it rather than a list in another case.
  fs::remove_all(dir.path());
  fs::create_directories(dir.path());
  Touch(d + "FILES.BBS");
  fs::create_symlink(d + "nowhere", d + "files.bbs");
  EXPECT_EQ(d + "files.bbs", FindList(d + "files.bbs").path);
}

// The target is the end of the whole chain: files.bbs leads to central/link.bbs, whose text
// sub/area1.bbs counts from central, giving central/sub/area1.bbs. A missing plain name is its own
// target and not dangling, while a link to a missing file is dangling but still names its target.
TEST(ListGuard, WriteTargetFollowsLinks) {
  if (platform::DosFileSystem()) GTEST_SKIP() << "POSIX path rules; tests/windows has the DOS ones";
  // The relative paths below have to resolve inside the scratch directory, so the test works from
  // there.
  ScratchDir dir("guard", /*enter=*/true);
  fs::create_directories("central/sub");
  Touch("central/sub/area1.bbs");
  fs::create_symlink("sub/area1.bbs", "central/link.bbs");  // relative to its own directory
  fs::create_symlink("central/link.bbs", "files.bbs");
  fs::create_symlink("nowhere/list.bbs", "dangling.bbs");
  // Two links that point at each other have no end; the expected answer is an empty target marked
  // as dangling, not an endless walk.
  fs::create_symlink("loop1", "loop2");
  fs::create_symlink("loop2", "loop1");
  Touch("plain.bbs");
  struct {
    const char* path;
    const char* target;
    bool dangling;
  } cases[] = {
      {"plain.bbs", "plain.bbs", false},
      {"missing.bbs", "missing.bbs", false},
      {"files.bbs", "central/sub/area1.bbs", false},
      {"dangling.bbs", "nowhere/list.bbs", true},
      {"loop1", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Preset to the wrong answer, so the check fails if WriteTarget leaves the flag unset.
    bool dangling = !c.dangling;
    EXPECT_EQ(c.target, WriteTarget(c.path, dangling));
    EXPECT_EQ(c.dangling, dangling);
  }
}

// The exit code of the child tells what went wrong: 1 if it could not take the lock at all, 2 if
// its second try was not refused as busy.
TEST(ListGuard, SecondLockIsRefusedUntilTheFirstGoes) {
  if (platform::DosFileSystem()) GTEST_SKIP() << "POSIX path rules; tests/windows has the DOS ones";
  ScratchDir dir("guard");
  std::string lock = dir.path().string() + "/.files.bbs.lock";
  // A lock in another process: a forked child holds it while the parent tries.
  EXPECT_EXIT(
      {
        if (platform::LockFileExclusive(lock, 0) != platform::LockResult::kTaken) std::exit(1);
        // The same process opening the file again is a second holder, and must wait.
        std::exit(platform::LockFileExclusive(lock, 0) == platform::LockResult::kBusy ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
  // The child's lock went with it.
  EXPECT_EQ(platform::LockResult::kTaken, platform::LockFileExclusive(lock, 0));
  // A lock file whose directory is missing is told apart from a lock that someone holds.
  EXPECT_EQ(platform::LockResult::kNoPlace,
            platform::LockFileExclusive(dir.path().string() + "/missing/.x.lock", 0));
}

// A tree that an unpacker left: everything goes, and no link in it is followed (FIFOs and
// devices are unlinked like files; the end-to-end cases plant those).
TEST(ListGuard, RemovesEveryKindWithoutFollowingLinks) {
  if (platform::DosFileSystem()) GTEST_SKIP() << "POSIX path rules; tests/windows has the DOS ones";
  ScratchDir dir("tree");
  // Lies beside the tree, not in it, and is reached only through links; whatever goes missing here
  // was deleted through one of them.
  fs::path outside = dir.path() / "outside";
  fs::create_directories(outside / "sub");
  std::ofstream(outside / "keep.txt") << "keep\n";
  std::ofstream(outside / "sub" / "keep.txt") << "keep\n";
  fs::path tree = dir.path() / "file_id.diz";
  fs::create_directories(tree / "a" / "b");
  fs::create_directories(tree / "closed");
  std::ofstream(tree / "closed" / "f") << "x\n";
  fs::create_symlink(outside, tree / "a" / "dirlink");
  fs::create_symlink(outside / "keep.txt", tree / "a" / "b" / "filelink");
  // A process other than root can neither list this directory nor unlink the f in it, so the tree
  // goes away only if access is regained first.
  fs::permissions(tree / "closed", fs::perms::none);
  // A link given as the path to remove, not one met further down: the link has to go and its
  // directory has to stay.
  fs::create_symlink(outside, dir.path() / "toplink");

  // A name that does not exist counts as success, since nothing is left there afterwards.
  for (const char* name : {"file_id.diz", "toplink", "missing"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(platform::RemoveTree((dir.path() / name).string()));
    EXPECT_EQ(platform::EntryKind::kMissing, platform::KindOf((dir.path() / name).string()));
  }
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  EXPECT_TRUE(fs::exists(outside / "sub" / "keep.txt"));
}


// The same table stands in DefaultMode.ListLiesOutside, so a change of the rule has to be made in
// both.
TEST(ListGuard, ListLiesOutside) {
  if (platform::DosFileSystem()) GTEST_SKIP() << "POSIX path rules; tests/windows has the DOS ones";
  struct {
    const char* why;
    const char* list;
    bool outside;
  } cases[] = {
      {"relative name", "files.bbs", false},
      {"relative path", "../lists/area1.bbs", false},
      {"absolute inside", "/srv/files/area1/files.bbs", false},
      {"subdirectory", "/srv/files/area1/lists/x.bbs", false},
      {"same prefix, other directory", "/srv/files/area1-lists/a.bbs", true},
      {"same prefix, longer name", "/srv/files/area1x/a.bbs", true},
      {"other directory", "/srv/lists/area1.bbs", true},
      {"case differs", "/SRV/files/area1/files.bbs", true},
      {"doubled and dot components", "//srv/./files//area1/files.bbs", false},
      {"dot-dot leads out", "/srv/files/area1/../area2/files.bbs", true},
      {"dot-dot stays in", "/srv/files/area1/lists/../files.bbs", false},
      {"the directory itself", "/srv/files/area1", true},
      {"parent directory", "/srv/files/x.bbs", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Dot and dot-dot parts count as resolved: area1/../area2 ends up in area2 and is outside,
    // area1/lists/../files.bbs ends up in area1 and is not.
    EXPECT_EQ(c.outside, ListLiesOutside(c.list, "/srv/files/area1"));
  }
  // In the root directory every absolute path lies inside.
  EXPECT_FALSE(ListLiesOutside("/srv/x.bbs", "/"));
  EXPECT_FALSE(ListLiesOutside("/x.bbs", "/"));
}

}  // namespace
}  // namespace lomarix
