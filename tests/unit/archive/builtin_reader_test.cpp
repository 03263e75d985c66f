/*
 * Tests reading one member out of an archive and listing all members, from memory and through a
 * path. MakeArchive has libarchive write small archives from Member descriptions, then patches ZIP
 * header bytes for what is not written that way, such as the encrypted flag. Read passes such
 * bytes to the reader with a default member name and cap, and the table tests compare status,
 * bytes and the cut mark. The last two tests write files to a scratch directory, because there the
 * name of the archive matters as well as its content.
 */
#include "archive/builtin_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/run.h"
#include "archive/description_file.h"
#include "scratch_dir.h"

namespace lomarix {
namespace {

// One entry for MakeArchive. The defaults describe a plain file, and the helpers below change only
// what differs from it.
struct Member {
  std::string name;
  std::string data;
  unsigned type = AE_IFREG;
  std::string link;        // a symbolic link's target
  bool hardlink = false;   // `link` names the file this one is a hard link of
  bool encrypted = false;  // ZIP only
};

Member File(std::string name, std::string data) {
  Member member;
  member.name = std::move(name);
  member.data = std::move(data);
  return member;
}
Member Special(std::string name, unsigned type) {
  Member member = File(std::move(name), "");
  member.type = type;
  return member;
}
// A hard link keeps the regular file type and is told apart by its flag alone; only a symbolic
// link gets a type of its own.
Member Link(std::string name, std::string target, bool hard) {
  Member member = File(std::move(name), "");
  member.link = std::move(target);
  member.hardlink = hard;
  if (!hard) member.type = AE_IFLNK;
  return member;
}
// The data is stored as given; MakeArchive only sets the flag bit, and only ZIP headers are
// patched.
Member Encrypted(std::string name, std::string data) {
  Member member = File(std::move(name), std::move(data));
  member.encrypted = true;
  return member;
}

// kZipStored keeps member data uncompressed, so that a cut at a chosen offset falls inside a known
// member.
enum class Kind { kZip, kZipStored, k7z, kTar };

// The write callback of libarchive. Returning the full size tells it that the whole block was
// taken; a smaller count would make it offer the rest again.
la_ssize_t Append(struct archive*, void* out, const void* data, size_t size) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
  return static_cast<la_ssize_t>(size);
}

// An archive written by libarchive itself, held in memory.
std::string MakeArchive(Kind kind, const std::vector<Member>& members) {
  // libarchive writes into this string through the pointer given at opening, so it must outlive
  // the writer.
  std::string out;
  struct archive* a = archive_write_new();
  switch (kind) {
    case Kind::kZip:
    case Kind::kZipStored:
      archive_write_set_format_zip(a);
      if (kind == Kind::kZipStored) archive_write_set_options(a, "zip:compression=store");
      break;
    case Kind::k7z:
      archive_write_set_format_7zip(a);
      break;
    case Kind::kTar:
      archive_write_set_format_pax_restricted(a);
      break;
  }
  // Without this the last block would be padded with zeros to the full block size, and the tests
  // that cut an archive by its length would partly cut padding.
  archive_write_set_bytes_in_last_block(a, 1);
  // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this function
  // returns a string.
  EXPECT_EQ(ARCHIVE_OK, archive_write_open(a, &out, nullptr, Append, nullptr));
  for (const Member& member : members) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.name.c_str());
    archive_entry_set_filetype(entry, member.type);
    archive_entry_set_perm(entry, 0644);
    // The flag is looked at first, since link is filled for both kinds of link.
    if (member.hardlink) {
      archive_entry_set_hardlink(entry, member.link.c_str());
    } else if (!member.link.empty()) {
      archive_entry_set_symlink(entry, member.link.c_str());
    }
    // The size has to be known before the header is written. Links, directories and devices carry
    // no data here and get none.
    if (member.type == AE_IFREG && !member.hardlink) {
      archive_entry_set_size(entry, static_cast<la_int64_t>(member.data.size()));
    }
    EXPECT_EQ(ARCHIVE_OK, archive_write_header(a, entry));
    if (!member.data.empty()) archive_write_data(a, member.data.data(), member.data.size());
    archive_entry_free(entry);
  }
  // Closing writes the ZIP central directory, so the header patching below has to come after it.
  archive_write_close(a);
  archive_write_free(a);
  // The "encrypted" bit of the general purpose flags, in the member's local and central header:
  // without a passphrase the data is never decoded, so it need not be enciphered.
  for (const char* signature : {"PK\x03\x04", "PK\x01\x02"}) {
    // The flags are 6 bytes into a local header and 8 into a central one, which has one more
    // 2-byte version field before them.
    std::size_t flags = signature[2] == 3 ? 6 : 8;
    std::size_t at = out.find(signature);
    // Headers stand in the order of the members, so the n-th signature found belongs to the n-th
    // member. This holds only while no member's data contains a signature itself.
    for (const Member& member : members) {
      if (at == std::string::npos) break;
      if (member.encrypted) out[at + flags] = static_cast<char>(out[at + flags] | 1);
      at = out.find(signature, at + 4);
    }
  }
  return out;
}

MemberRead Read(const std::string& archive, const std::string& member = "file_id.diz",
                std::size_t cap = kBuiltinMemberCap) {
  return ReadArchiveMemberFromMemory(archive.data(), archive.size(), member, cap);
}

// The method field of every local and central header becomes 1 (Shrink, PKZIP 1.x).
std::string WithShrinkMethod(std::string zip) {
  // The method is a 2-byte little-endian field right after the flags, at 8 in a local header and
  // 10 in a central one. Both copies are changed so that they agree.
  for (const char* signature : {"PK\x03\x04", "PK\x01\x02"}) {
    std::size_t offset = std::strcmp(signature, "PK\x03\x04") == 0 ? 8 : 10;
    for (std::size_t at = zip.find(signature); at != std::string::npos;
         at = zip.find(signature, at + 4)) {
      zip[at + offset] = 1;
      zip[at + offset + 1] = 0;
    }
  }
  return zip;
}

// Each row builds an archive, asks for one name and states what comes back. An exact name is
// preferred to a case variant even when the variant comes first, so a reader cannot stop at the
// first variant it meets. An exact match that is a directory or encrypted does not hide a plain
// file in another case: with FILE_ID.DIZ plain and file_id.diz encrypted, the plain text is
// expected.
TEST(BuiltinReader, FindsTheMemberByName) {
  const std::string big(100 * 1024, 'p');
  struct {
    const char* why;
    Kind kind;
    std::vector<Member> members;
    const char* asked;
    MemberStatus status;
    std::string bytes;
  } cases[] = {
      {"exact name",
       Kind::kZip,
       {File("file_id.diz", "Text\r\n")},
       "file_id.diz",
       MemberStatus::kFound,
       "Text\r\n"},
      {"stored in upper case, after a big member",
       Kind::kZip,
       {File("BIG.BIN", big), File("FILE_ID.DIZ", "Upper\r\n")},
       "file_id.diz",
       MemberStatus::kFound,
       "Upper\r\n"},
      {"mixed case in 7z",
       Kind::k7z,
       {File("File_Id.Diz", "Mixed\r\n"), File("BIG.BIN", big)},
       "file_id.diz",
       MemberStatus::kFound,
       "Mixed\r\n"},
      {"the exact name wins over an earlier case variant",
       Kind::kZip,
       {File("FILE_ID.DIZ", "Variant\n"), File("file_id.diz", "Exact\n")},
       "file_id.diz",
       MemberStatus::kFound,
       "Exact\n"},
      {"of two case variants the first",
       Kind::kTar,
       {File("FILE_ID.DIZ", "First\n"), File("File_id.diz", "Second\n")},
       "file_id.diz",
       MemberStatus::kFound,
       "First\n"},
      {"only letters a to z fold",
       Kind::kZip,
       {File("\xC0.DIZ", "Cyrillic\n")},
       "\xE0.diz",
       MemberStatus::kNothing,
       ""},
      {"a member in a subdirectory is not taken",
       Kind::kZip,
       {File("sub/file_id.diz", "Deep\n")},
       "file_id.diz",
       MemberStatus::kNothing,
       ""},
      {"no such member",
       Kind::kZip,
       {File("readme.txt", "Text\n")},
       "file_id.diz",
       MemberStatus::kNothing,
       ""},
      {"an empty member is found, empty",
       Kind::kZip,
       {File("file_id.diz", "")},
       "file_id.diz",
       MemberStatus::kFound,
       ""},
      {"a directory yields nothing",
       Kind::kZip,
       {Special("file_id.diz", AE_IFDIR)},
       "file_id.diz",
       MemberStatus::kNothing,
       ""},
      {"a directory, then a plain file in another case",
       Kind::kZip,
       {Special("file_id.diz", AE_IFDIR), File("FILE_ID.DIZ", "Plain\n")},
       "file_id.diz",
       MemberStatus::kFound,
       "Plain\n"},
      {"a symbolic link yields nothing",
       Kind::kTar,
       {Link("file_id.diz", "/etc/passwd", false)},
       "file_id.diz",
       MemberStatus::kNothing,
       ""},
      {"a hard link yields nothing",
       Kind::kTar,
       {File("readme.txt", "Other\n"), Link("file_id.diz", "readme.txt", true)},
       "file_id.diz",
       MemberStatus::kNothing,
       ""},
      {"a device yields nothing",
       Kind::kTar,
       {Special("file_id.diz", AE_IFCHR)},
       "file_id.diz",
       MemberStatus::kNothing,
       ""},
      {"an encrypted member yields nothing and does not fall back",
       Kind::kZip,
       {Encrypted("file_id.diz", "Secret\n")},
       "file_id.diz",
       MemberStatus::kNothing,
       ""},
      {"encrypted in the exact case, plain in another",
       Kind::kZip,
       {File("FILE_ID.DIZ", "Plain\n"), Encrypted("file_id.diz", "Secret\n")},
       "file_id.diz",
       MemberStatus::kFound,
       "Plain\n"},
      {"the !.ext name of an archive, asked in another case",
       Kind::k7z,
       {File("GAME.NFO", "Info\n")},
       "game.nfo",
       MemberStatus::kFound,
       "Info\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    MemberRead read = Read(MakeArchive(c.kind, c.members), c.asked);
    EXPECT_EQ(c.status, read.status);
    EXPECT_EQ(c.bytes, read.bytes);
    // The members asked for hold only a few bytes, so none may be reported as cut, nor may a read
    // that found nothing.
    EXPECT_FALSE(read.cut);
  }
}

// The cap here is 1000 bytes. A member of exactly 1000 is whole, while one of 1001 gives the same
// number of bytes but is marked as cut, so the length alone does not tell the two apart.
TEST(BuiltinReader, ReadsNoMoreThanTheCap) {
  struct {
    const char* why;
    std::size_t size;
    bool cut;
  } cases[] = {
      {"below the cap", 999, false},
      {"exactly the cap", 1000, false},
      {"one byte more", 1001, true},
      {"far beyond, in many chunks", 200000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string data(c.size, 'x');
    // A first byte unlike the rest shows that the bytes kept are the start of the member.
    data[0] = 'A';
    for (Kind kind : {Kind::kZip, Kind::k7z, Kind::kTar}) {
      MemberRead read = Read(MakeArchive(kind, {File("file_id.diz", data)}), "file_id.diz", 1000);
      EXPECT_EQ(MemberStatus::kFound, read.status);
      // For the 999-byte member substr returns all of it, so one check serves every row.
      EXPECT_EQ(data.substr(0, 1000), read.bytes);
      EXPECT_EQ(c.cut, read.cut);
    }
  }
}

// Separates two failures. kCannotHandle is expected where the bytes are no archive to this reader
// or use a method it cannot decode; kNothing where an archive was recognised but broke off before
// the member was reached.
TEST(BuiltinReader, FallsBackOnlyWhereTheUnpackerMayDoBetter) {
  // The 5000 bytes must be stored: compressed they would shrink to a few, and the cut at 3000
  // would leave the archive whole. The cut at 10 falls inside the first local header, which is 30
  // bytes long before its name.
  const std::string stored = MakeArchive(
      Kind::kZipStored, {File("BIG.BIN", std::string(5000, 'p')), File("file_id.diz", "T\n")});
  struct {
    const char* why;
    std::string archive;
    MemberStatus status;
  } cases[] = {
      {"not an archive", "Just some text that no format reads\n", MemberStatus::kCannotHandle},
      {"empty", "", MemberStatus::kCannotHandle},
      {"cut inside its first header", stored.substr(0, 10), MemberStatus::kCannotHandle},
      {"a method libarchive cannot decode", WithShrinkMethod(stored), MemberStatus::kCannotHandle},
      {"cut inside a member before the one asked for", stored.substr(0, 3000),
       MemberStatus::kNothing},
      // An mtree text names files of this system; it is no archive to read them from.
      {"an mtree specification", "#mtree\nfile_id.diz type=file contents=/etc/hostname\n",
       MemberStatus::kCannotHandle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    MemberRead read = Read(c.archive);
    EXPECT_EQ(c.status, read.status);
    EXPECT_TRUE(read.bytes.empty());
  }
}

TEST(BuiltinReader, OpensTheArchiveByItsPath) {
  testing::ScratchDir scratch("reader");
  const std::string zip = MakeArchive(Kind::kZip, {File("file_id.diz", "Bracket\n")});
  // Taken as a wildcard pattern, "q[2].zip" would match q2.zip and not itself. The two files hold
  // different texts, so the bytes read show which one was opened. Each temporary stream closes its
  // file at the end of its statement, before the read.
  std::ofstream(scratch.path() / "q[2].zip", std::ios::binary) << zip;
  std::ofstream(scratch.path() / "q2.zip", std::ios::binary)
      << MakeArchive(Kind::kZip, {File("file_id.diz", "Plain\n")});
  MemberRead read = ReadArchiveMember((scratch.path() / "q[2].zip").string(), "file_id.diz");
  EXPECT_EQ(MemberStatus::kFound, read.status);
  EXPECT_EQ("Bracket\n", read.bytes);
  // As a pattern this would match q2.zip; as a plain name it matches no file.
  EXPECT_EQ(MemberStatus::kCannotHandle,
            ReadArchiveMember((scratch.path() / "q?.zip").string(), "file_id.diz").status);

  // The format the name suggests is tried first, then every other.
  std::ofstream(scratch.path() / "seven.zip", std::ios::binary)
      << MakeArchive(Kind::k7z, {File("FILE_ID.DIZ", "Really 7z\n")});
  // The name says ZIP but the content is 7z, and the member must still be found.
  read = ReadArchiveMember((scratch.path() / "seven.zip").string(), "file_id.diz");
  EXPECT_EQ(MemberStatus::kFound, read.status);
  EXPECT_EQ("Really 7z\n", read.bytes);
  std::ofstream(scratch.path() / "text.zip", std::ios::binary) << "no archive\n";
  EXPECT_EQ(MemberStatus::kCannotHandle,
            ReadArchiveMember((scratch.path() / "text.zip").string(), "file_id.diz").status);
}

// The add mode lists small archives from the bytes it copies: the listing must be the one
// made through the archive's name, whatever the bytes are.
TEST(BuiltinReader, ListsFromMemoryAsThroughTheName) {
  std::ifstream arj_in(LOMARIX_TEST_DATA "/members.arj", std::ios::binary);
  std::ostringstream arj;
  arj << arj_in.rdbuf();
  // Mixes a plain file, a file in a subdirectory, a directory and an encrypted member, so that the
  // regular and encrypted marks compared below take both values.
  const std::string zip =
      MakeArchive(Kind::kZip, {File("file_id.diz", "Text\n"), File("sub/a.txt", "a"),
                               Special("sub/", AE_IFDIR), Encrypted("secret.txt", "s")});
  // The name is part of each case, since it suggests a format: some rows pair it with bytes of
  // another format, with text or with nothing. Half of the ZIP lacks the end record that closes
  // its directory.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a.zip", zip},
      {"cut.zip", zip.substr(0, zip.size() / 2)},
      {"seven.zip", MakeArchive(Kind::k7z, {File("FILE_ID.DIZ", "7z\n")})},
      {"a.7z", MakeArchive(Kind::k7z, {File("FILE_ID.DIZ", "7z\n"), File("b", "bb")})},
      {"a.tar", MakeArchive(Kind::kTar, {File("x", "x"), Link("y", "x", false)})},
      {"a.arj", arj.str()},
      {"arj.zip", arj.str()},
      {"text.zip", "no archive\n"},
      {"empty.zip", ""},
  };
  testing::ScratchDir scratch("listing");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = (scratch.path() / c.name).string();
    std::ofstream(path, std::ios::binary) << c.bytes;
    MemberList named = ListArchiveMembers(path);
    // The path is the same one as above, but here the content comes from the bytes held in memory.
    MemberList held = ListArchiveMembersFromMemory(path, c.bytes);
    EXPECT_EQ(static_cast<int>(named.status), static_cast<int>(held.status));
    EXPECT_EQ(named.family, held.family);
    EXPECT_EQ(named.recognised, held.recognised);
    EXPECT_EQ(named.encrypted_headers, held.encrypted_headers);
    // ASSERT, because the loop indexes both lists by the size of the first; unequal sizes would
    // read past the end of the shorter one.
    ASSERT_EQ(named.members.size(), held.members.size());
    for (std::size_t i = 0; i < named.members.size(); ++i) {
      EXPECT_EQ(named.members[i].name, held.members[i].name);
      EXPECT_EQ(named.members[i].size, held.members[i].size);
      EXPECT_EQ(named.members[i].regular, held.members[i].regular);
      EXPECT_EQ(named.members[i].encrypted, held.members[i].encrypted);
    }
  }
}

}  // namespace
}  // namespace lomarix
