/*
 * Parses whole ticket texts and compares the file name and description lines that come out. LDesc
 * lines take precedence wherever they stand, and the Desc line serves only when they hold no text.
 */
#include "filelist/tic_tickets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lomarix {
namespace {

// Just one separator is taken off after LDesc, so "LDesc   two" yields "  two" and indentation
// survives. Empty LDesc lines are kept between others and dropped at the end.
TEST(TicTickets, TheDescriptionOfATicket) {
  struct Case {
    const char* why;
    const char* text;
    const char* file;                   // "" : no ticket
    std::vector<std::string> expected;  // its description lines
  };
  const Case cases[] = {
      {"Desc alone", "Area FILES\r\nFile GAME.ZIP\r\nDesc A game\r\nCrc 1234\r\n", "GAME.ZIP",
       {"A game"}},
      {"LDesc lines before the Desc line", "File X.ZIP\nDesc Short\nLDesc Long one\nLDesc   two\n",
       "X.ZIP", {"Long one", "  two"}},
      {"keywords in any case, a tab before the value", "FILE\tY.ARJ\nldesc First\nDESC d\n",
       "Y.ARJ", {"First"}},
      {"an empty LDesc line inside stays, those at the end go",
       "File Z\nLDesc a\nLDesc\nLDesc b\nLDesc \nLDesc\n", "Z", {"a", "", "b"}},
      {"only empty LDesc lines: the Desc line", "File Z\nLDesc\nDesc d\n", "Z", {"d"}},
      {"the first File and Desc lines count", "File A\nFile B\nDesc one\nDesc two\n", "A",
       {"one"}},
      {"no description", "File Q.ZIP\nArea X\n", "Q.ZIP", {}},
      {"trailing blanks and a last line without its end", "File W  \r\nDesc text  ", "W",
       {"text"}},
      {"keywords that only begin alike", "Filename N\nDescription d\nFile M\nLDescr x\n", "M",
       {}},
      {"no File line: no ticket", "Desc orphan\n", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Ticket ticket;
    // A row with an empty file name expects parsing to fail and the ticket's file to be empty.
    EXPECT_EQ(c.file[0] != '\0', ParseTicket(c.text, ticket));
    EXPECT_EQ(c.file, ticket.file);
    if (c.file[0] != '\0') {
      EXPECT_EQ(c.expected, ticket.Description());
    }
  }
}

}  // namespace
}  // namespace lomarix
