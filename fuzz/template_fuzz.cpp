// The template reader and formatter over any template: the sections are formats of our own,
// so no byte of the template may reach printf or read past a value.
//   byte 0  length of a value of the page (0 to 255), repeated from the value bytes
//   the rest is the template.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "index/template.h"
#include "index/template_format.h"
#include "util/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lomarix;
  fuzz::Cursor cursor(data, size);
  std::size_t length = cursor.Byte();
  std::string text(reinterpret_cast<const char*>(cursor.rest()), cursor.rest_size());

  HtmlTemplate html_template;
  LineReader reader;
  reader.OpenMemory(text, FileMode::kText);
  ReadHtmlTemplate(reader, html_template);

  std::string value;
  const std::string pattern = "a&<b>\"c'%s%%\t";
  while (value.size() < length) value += pattern[value.size() % pattern.size()];
  std::vector<std::vector<std::string>> value_sets = {
      {}, {value}, {value, "", value, "x"}, {"", "", ""}};
  for (const std::string& section : html_template.sections) {
    for (const auto& values : value_sets) FormatTemplate(section, values);
  }
  // The whole input as one format as well: the reader cuts sections at empty lines.
  FormatTemplate(text, {value, value});
  HtmlEscape(text);
  return 0;
}
