#include "archive/member_walk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/run.h"
#include "platform/facts.h"
#include "scratch_dir.h"

namespace lomarix {
namespace {

namespace fs = std::filesystem;

// The unpacker is a script: the "archive" lists its members as "NAME STATUS TEXT" lines; the
// script writes TEXT (none for "-") into the member asked for and exits with STATUS.
constexpr char kUnpacker[] =
    "#!/bin/sh\n"
    "while read -r name status text; do\n"
    "  if [ \"$name\" = \"$3\" ]; then\n"
    "    [ \"$text\" = \"-\" ] || printf '%s\\n' \"$text\" > \"$3\"\n"
    "    exit \"$status\"\n"
    "  fi\n"
    "done < \"$2\"\n"
    "exit 0\n";

struct Walked {
  ArchiveOutcome outcome = ArchiveOutcome::kNothing;
  std::string member;
  std::string text;  // the first line of the description
  std::vector<std::string> remembered;  // "name=found" or "name=none", in order
  bool spoiled = false;
};

class MemberWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<testing::ScratchDir>("walk");
    dir_ = scratch_->path();
    fs::create_directories(dir_ / "area");
    fs::create_directories(dir_ / "tmp");
    fs::create_directories(dir_ / "workers");
    std::ofstream(dir_ / "unpack.sh") << kUnpacker;
    fs::permissions(dir_ / "unpack.sh", fs::perms::owner_all);
    settings_.tmp_dir = (dir_ / "tmp").string() + "/";
    settings_.alt_diz = {"file_id.diz", "desc.sdi", "file_id.diz"};
    settings_.time_limit = 20;
    FormatEntry& zip = formats_.entries[0];
    zip.extension = "ZIP";
    zip.kind = FormatKind::kArchive;
    zip.unpacker = (dir_ / "unpack.sh").string();
    zip.extract = "x";
    formats_.count = 1;
  }

  ArchiveWalk Walk(const std::string& worker_root) const {
    ArchiveWalk walk;
    walk.settings = &settings_;
    walk.formats = &formats_;
    walk.format = 0;
    walk.name = "game.zip";
    walk.archive_path = (dir_ / "area" / "game.zip").string();
    walk.start_dir = (dir_ / "area").string();
    walk.worker_root = worker_root;
    return walk;
  }

  // One archive walked as the list walks it (worker_root ""), or as a worker does; a worker
  // read that could not go on is finished by the list, as the archive step finishes it.
  Walked Read(const std::string& worker_root) {
    std::vector<std::string> members = DescriptionMembers(settings_, "game.zip");
    DescriptionBuffer text;
    text.data.reset(new char[kDescriptionBufferSize]);
    text.data[0] = '\0';
    CachedArchive record;
    ArchiveRead read;
    WalkMembers(Walk(worker_root), members, &record, text, read);
    if (!read.complete) WalkMembers(Walk(""), members, &record, text, read);
    EXPECT_TRUE(read.complete);
    Walked walked;
    walked.outcome = read.outcome;
    walked.member = read.member;
    if (read.outcome == ArchiveOutcome::kDescribed) walked.text = text.begin();
    for (const CachedMember& member : record.members) {
      walked.remembered.push_back(member.name + (member.found ? "=found" : "=none"));
    }
    walked.spoiled = record.spoiled;
    // What the list extracted into TMPDIR is gone once read.
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
    return walked;
  }

  std::unique_ptr<testing::ScratchDir> scratch_;
  fs::path dir_;
  Settings settings_;
  FormatTable formats_;
};

// The list's own walk, a worker's, and a worker's that cannot make its directory (the list
// goes on from there) give the same outcome, text and record for the cache.
TEST_F(MemberWalkTest, ListAndWorkerWalkAlike) {
  if (platform::DosFileSystem()) GTEST_SKIP() << "a POSIX script as the unpacker";
  struct Case {
    const char* why;
    const char* archive;
    Walked expected;
  } cases[] = {
      {"the first member describes it", "file_id.diz 0 Hello\n",
       {ArchiveOutcome::kDescribed, "file_id.diz", "Hello\n", {"file_id.diz=found"}, false}},
      {"the next one does when the first is not there", "file_id.diz 0 -\ndesc.sdi 0 World\n",
       {ArchiveOutcome::kDescribed,
        "desc.sdi",
        "World\n",
        {"file_id.diz=none", "desc.sdi=found"},
        false}},
      {"a warning keeps the member", "file_id.diz 1 Warned\n",
       {ArchiveOutcome::kDescribed, "file_id.diz", "Warned\n", {"file_id.diz=found"}, false}},
      {"a failed unpacker's file is no member", "file_id.diz 2 Cut\n",
       {ArchiveOutcome::kArchiverError, "file_id.diz", "", {}, true}},
      {"a failure without a file is nothing", "file_id.diz 9 -\ndesc.sdi 0 Later\n",
       {ArchiveOutcome::kDescribed,
        "desc.sdi",
        "Later\n",
        {"file_id.diz=none", "desc.sdi=found"},
        false}},
      // The member asked for twice is taken from the record the second time.
      {"no member describes it", "",
       {ArchiveOutcome::kNothing, "", "", {"file_id.diz=none", "desc.sdi=none"}, false}},
  };
  std::string workers = (dir_ / "workers").string() + "/";
  std::string no_workers = (dir_ / "gone").string() + "/";
  for (const Case& c : cases) {
    std::ofstream(dir_ / "area" / "game.zip", std::ios::trunc) << c.archive;
    for (const std::string& root : {std::string(), workers, no_workers}) {
      SCOPED_TRACE(std::string(c.why) + (root.empty() ? ", list" : ", worker in " + root));
      Walked got = Read(root);
      EXPECT_EQ(c.expected.outcome, got.outcome);
      EXPECT_EQ(c.expected.member, got.member);
      EXPECT_EQ(c.expected.text, got.text);
      EXPECT_EQ(c.expected.remembered, got.remembered);
      EXPECT_EQ(c.expected.spoiled, got.spoiled);
    }
  }
}

TEST_F(MemberWalkTest, UnpackerThatCannotStartIsAnArchiverError) {
  formats_.entries[0].unpacker = (dir_ / "no-such-unpacker").string();
  std::ofstream(dir_ / "area" / "game.zip") << "file_id.diz 0 Hello\n";
  for (const std::string& root : {std::string(), (dir_ / "workers").string() + "/"}) {
    SCOPED_TRACE(root.empty() ? "list" : "worker");
    Walked got = Read(root);
    EXPECT_EQ(ArchiveOutcome::kArchiverError, got.outcome);
    EXPECT_EQ("file_id.diz", got.member);
    EXPECT_TRUE(got.spoiled);
  }
}

}  // namespace
}  // namespace lomarix
