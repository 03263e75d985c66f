/*
 * Checks how a template file is split into sections: an empty line closes the current section, and
 * lines that begin with the comment mark are dropped. Each case goes through Read, which parses
 * text held in memory, and is then compared section by section. Some cases depend on the line
 * reader handing over a long line in pieces of at most 1023 characters, because the splitting
 * works on pieces, not on whole lines.
 */
#include "index/template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/text_file.h"

namespace lomarix {
namespace {

// Text mode is part of what is tested: the cases for CR LF and Ctrl-Z expect their results in this
// mode.
HtmlTemplate Read(const std::string& text) {
  LineReader reader;
  reader.OpenMemory(text, FileMode::kText);
  HtmlTemplate html_template;
  ReadHtmlTemplate(reader, html_template);
  return html_template;
}

struct TemplateCase {
  const char* why;
  std::string file;
  std::vector<std::string> sections;  // 0 to 6; missing ones are expected empty
};

// A line of 1023 characters fills a piece, so its line end arrives alone, looks like an empty line
// and closes section 0. With 1022 characters the line end still fits, and "next" stays in the same
// section.
TEST(HtmlTemplate, Sections) {
  const std::string long_line(1023, 'x');
  const TemplateCase cases[] = {
      {"no empty line: all in section 0", "<html>\n<body>\n", {"<html>\n<body>\n"}},
      {"seven blocks, the eighth not read",
       "a0\n\na1\n\na2\n\na3\n\na4\n\na5\n\na6\n\na7\n",
       {"a0\n", "a1\n", "a2\n", "a3\n", "a4\n", "a5\n", "a6\n"}},
      {"two empty lines leave an empty section",
       "a0\n\na1\n\n\na3\n",
       {"a0\n", "a1\n", "", "a3\n"}},
      {"leading empty line: empty section 0", "\na1\n", {"", "a1\n"}},
      {"comment lines dropped anywhere, they do not separate",
       "<!-- head\na\n<!-- inside\nb\n\n<!-- x\nc\n",
       {"a\nb\n", "c\n"}},
      {"near-comments are text",
       "<!--x\n <!-- a\n\t<!-- b\n",
       {"<!--x\n <!-- a\n        <!-- b\n"}},
      {"a tab line is eight blanks, not a separator", "a\n\t\nb\n", {"a\n        \nb\n"}},
      {"a blank line is text", "a\n \nb\n", {"a\n \nb\n"}},
      {"tabs expand to stops of 8", "ab\tc\n", {"ab      c\n"}},
      {"last line keeps no line end", "a\n\nbc", {"a\n", "bc"}},
      {"one character at the end of the file ends the section", "a\n\nb\nc", {"a\n", "b\n"}},
      {"1023 characters: the line end is a piece of its own and ends the section",
       long_line + "\nnext\n",
       {long_line, "next\n"}},
      {"1022 characters stay one line",
       long_line.substr(1) + "\nnext\n",
       {long_line.substr(1) + "\nnext\n"}},
      {"a piece after 1023 characters can be a comment",
       long_line + "<!-- c\n\nb\n",
       {long_line, "b\n"}},
      {"CR LF reads as LF", "a0\r\n\r\na1\r\n\r\n\r\na3\r\n", {"a0\n", "a1\n", "", "a3\n"}},
      {"Ctrl-Z ends the file", "a0\n\x1a\nb\n", {"a0\n"}},
      {"empty file", "", {}},
  };
  for (const TemplateCase& c : cases) {
    SCOPED_TRACE(c.why);
    HtmlTemplate html_template = Read(c.file);
    // Goes through all sections, not only the listed ones, so text that strays into a later
    // section fails the case.
    for (std::size_t i = 0; i < kTemplateSections; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(i < c.sections.size() ? c.sections[i] : "", html_template.sections[i]);
    }
  }
}

TEST(HtmlTemplate, TabExpansionMayOutgrowTheFile) {
  // 2000 tabs arrive as pieces of 1023 and 977 and hold 16000 blanks.
  HtmlTemplate html_template = Read(std::string(2000, '\t') + "\n\nb\n");
  // Compared inside EXPECT_TRUE, so a failure does not print two texts of 16000 characters.
  EXPECT_TRUE(html_template.sections[0] == std::string(2000 * 8, ' ') + "\n");
  EXPECT_EQ("b\n", html_template.sections[1]);
}

}  // namespace
}  // namespace lomarix
