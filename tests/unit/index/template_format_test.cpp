/*
 * Checks how a template string and a list of values become page text. Plain %s conversions take
 * the values in order, cut them, pad them and escape them for HTML; what is no such conversion
 * stays in the text. The tables pair a format and its values with the exact result, and a loop
 * runs each row with its reason as the trace. The last test feeds AppendPageText directly, because
 * a special byte must be converted the same way wherever it lies.
 */
#include "index/template_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lomarix {
namespace {

// A null expected text marks a result too long to write out, which the loop builds itself. Only
// the loop in Conversions handles null.
struct FormatCase {
  const char* why;
  const char* format;
  std::vector<std::string> values;
  const char* expected;
};

// A conversion left as text uses up no value, so "%d %s %5.1f" with the single value "a" gives "%d
// a %5.1f". Once the values run out, further conversions stay as they are, but %% still becomes
// one percent sign.
TEST(TemplateFormat, Conversions) {
  const FormatCase cases[] = {
      {"text without conversions", "<td>\n", {"x"}, "<td>\n"},
      {"values in order", "%s-%s", {"a", "b"}, "a-b"},
      {"percent doubled", "100%% %s", {"a"}, "100% a"},
      {"width pads on the left", "[%5s]", {"ab"}, "[   ab]"},
      {"'-' pads on the right", "[%-5s]", {"ab"}, "[ab   ]"},
      {"other flags change nothing for strings",
       "[%05s][%+5s][% 5s][%#5s]",
       {"ab", "ab", "ab", "ab"},
       "[   ab][   ab][   ab][   ab]"},
      {"flags combined", "[%0-4s]", {"ab"}, "[ab  ]"},
      {"width smaller than the value", "[%1s]", {"abc"}, "[abc]"},
      {"precision cuts", "[%.2s]", {"abc"}, "[ab]"},
      {"empty precision is zero", "[%.s]", {"abc"}, "[]"},
      {"width and precision", "[%-5.2s]", {"abc"}, "[ab   ]"},
      {"beyond the values: as it stands", "%s %s %-3s", {"a"}, "a %s %-3s"},
      {"no values at all", "%s%%", {}, "%s%"},
      {"non-string conversion takes no value", "%d %s %5.1f", {"a"}, "%d a %5.1f"},
      {"star width is no string conversion", "%*s %s", {"a", "b"}, "%*s a"},
      {"star precision is no string conversion", "%.*s %s", {"a"}, "%.*s a"},
      {"length modifier is no string conversion", "%ls %s", {"a"}, "%ls a"},
      {"a lone percent before text", "50% off<br>", {"a"}, "50% off<br>"},
      {"percent before markup", "100%<b>", {}, "100%<b>"},
      {"percent at the end", "x%", {"a"}, "x%"},
      {"incomplete conversion at the end", "x%-5", {"a"}, "x%-5"},
      {"huge width is not taken", "%99999999999999999999s|%s", {"a"}, "%99999999999999999999s|a"},
      {"largest width taken", "%65535s", {"a"}, nullptr},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.why);
    std::string out = FormatTemplate(c.format, c.values);
    if (c.expected != nullptr) {
      EXPECT_EQ(c.expected, out);
    } else {
      // Width 65535 and a value of one character leave 65534 blanks, put on the left because there
      // is no '-'.
      EXPECT_EQ(std::string(65534, ' ') + "a", out);
    }
  }
}

// With "[%-4s]" and "a&b" the width counts three characters and adds one blank, and only then does
// & grow to &amp;. Escaped first, the value would be seven characters long and get no blank, and a
// precision of 2 would cut into the entity.
TEST(TemplateFormat, EscapesValuesAfterCuttingAndPadding) {
  const FormatCase cases[] = {
      {"every special character", "%s", {"&<>\"'"}, "&amp;&lt;&gt;&quot;&#39;"},
      {"script tag",
       "<pre>%s</pre>",
       {"<script>x</script>\n"},
       "<pre>&lt;script&gt;x&lt;/script&gt;\n</pre>"},
      {"template text is not escaped",
       "<a href=\"%s\">%s</a>",
       {"A&B.ZIP", "A&B.ZIP"},
       "<a href=\"A&amp;B.ZIP\">A&amp;B.ZIP</a>"},
      {"width counts the value's own characters", "[%-4s]", {"a&b"}, "[a&amp;b ]"},
      {"precision never cuts an entity", "[%.2s]", {"a&b"}, "[a&amp;]"},
      {"precision cuts before the special character", "[%.1s]", {"a&b"}, "[a]"},
      {"bytes above 127 pass", "%s", {"\xc0\xff"}, "\xc0\xff"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.expected, FormatTemplate(c.format, c.values));
  }
}

// The first value is cut from three bytes to two and gets one blank to reach width 3. Counted
// after the conversion, its two letters would already be four UTF-8 bytes and get none.
TEST(TemplateFormat, Utf8CountsTheListsCharacters) {
  // Cut and padded in code page 866 characters, escaped, and only then made UTF-8.
  EXPECT_EQ("[\u0410\u0411 ]&amp;\u2500|%s",
            FormatTemplate("[%-3.2s]%s|%s", {"\x80\x81\x82", "&\xc4"}, DosCodePage::k866));
  // Without a code page argument the byte comes out unchanged.
  EXPECT_EQ("<b>\xc4</b>", FormatTemplate("<b>%s</b>", {"\xc4"}));
}

// Text is passed over eight bytes at a time; each byte that needs more than a copy is found at
// every place in a word, and next to the word's edges.
TEST(AppendPageText, FindsEachSpecialByteAtEveryPlace) {
  struct Case {
    char byte;
    std::string page;  // with CR LF line ends, converted from code page 437
  } cases[] = {
      {'&', "&amp;"},     {'<', "&lt;"},      {'>', "&gt;"},      {'"', "&quot;"},
      {'\'', "&#39;"},    {'\n', "\r\n"},     {'\x01', "\u263A"}, {'\x1f', "\u25BC"},
      {'\x7f', "\u2302"}, {'\x80', "\u00C7"}, {'\xff', "\u00A0"}, {'\t', "\t"},
      {'\0', std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    // Nineteen bytes make two words of eight and a rest of three, so the byte also stands on both
    // sides of the borders at 8 and 16 and in the rest.
    for (std::size_t at = 0; at < 19; ++at) {
      std::string text(19, '%');
      text[at] = c.byte;
      std::string out;
      AppendPageText(out, text.data(), text.size(), DosCodePage::k437, true);
      EXPECT_EQ(std::string(at, '%') + c.page + std::string(18 - at, '%'), out)
          << "byte " << static_cast<int>(static_cast<unsigned char>(c.byte)) << " at " << at;
    }
  }
}

}  // namespace
}  // namespace lomarix
