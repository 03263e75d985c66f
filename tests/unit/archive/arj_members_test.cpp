#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "archive/builtin_reader.h"

namespace lomarix {
namespace {

// members.arj: made by arj from FILE_ID.DIZ (7 bytes) and a.txt (11 bytes).
std::string Fixture() {
  std::ifstream in(LOMARIX_TEST_DATA "/members.arj", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(ArjMembers, ListsEveryMember) {
  MemberList list = ListArjMembersFromMemory(Fixture());
  ASSERT_EQ(ListStatus::kListed, list.status);
  EXPECT_EQ("arj", list.family);
  ASSERT_EQ(2u, list.members.size());
  EXPECT_EQ("FILE_ID.DIZ", list.members[0].name);
  EXPECT_EQ(7, list.members[0].size);
  EXPECT_EQ("a.txt", list.members[1].name);
  EXPECT_EQ(11, list.members[1].size);
}

// Only a whole ARJ archive counts as listed: what a packer cut or an upload faked is not one.
TEST(ArjMembers, RefusesWhatIsNotAWholeArchive) {
  const std::string whole = Fixture();
  ASSERT_GT(whole.size(), 40u);
  std::string bad_crc = whole;
  bad_crc[10] ^= 1;
  struct {
    const char* why;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cut inside a member's data", whole.substr(0, whole.size() - 8)},
      {"without the end header", whole.substr(0, whole.size() - 4)},
      {"a header whose CRC does not match", bad_crc},
      {"a ZIP named .arj", std::string("PK\x03\x04", 4) + std::string(60, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ListStatus::kUnreadable, ListArjMembersFromMemory(c.bytes).status);
  }
}

}  // namespace
}  // namespace lomarix
