#include "util/text_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace lomarix {
namespace {

// What a reader of one byte at a time gives: in text mode every CR goes, outside the bytes
// mode a Ctrl-Z ends the text, and in a description a lone CR ends its line as CR LF does.
std::string Filtered(const std::string& data, FileMode mode) {
  std::string out;
  for (std::size_t i = 0; i < data.size(); ++i) {
    char c = data[i];
    if (mode != FileMode::kBytes && c == 26) break;
    if (mode == FileMode::kText && c == '\r') continue;
    out += c;
    bool lone_cr = c == '\r' && (i + 1 == data.size() || data[i + 1] != '\n');
    if (mode == FileMode::kDescription && lone_cr) out += '\n';
  }
  return out;
}

// The text's bytes as UTF-16 code units with a byte order mark.
std::string Utf16(const std::string& text, bool big_endian) {
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : text) {
    bytes += big_endian ? '\0' : c;
    bytes += big_endian ? c : '\0';
  }
  return bytes;
}

// The pieces fgets would give from the filtered text.
std::vector<std::string> Pieces(const std::string& text, std::size_t size) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : text) {
    piece += c;
    if (c == '\n' || piece.size() + 1 == size) {
      pieces.push_back(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

// Texts that cross the reader's 64 KiB blocks with CR, LF, Ctrl-Z and zero bytes anywhere,
// long lines and none at all; compared in every mode with what a byte-at-a-time reader gives.
TEST(LineReaderTest, BlockReadingGivesWhatAByteAtATimeReaderGives) {
  std::mt19937 random(18);
  std::vector<std::string> texts = {"", "\n", "\r\n", "\r", "no newline", "a\r\r\nb\n\x1a" "c\n",
                                    std::string(70000, 'x') + "\r\nend",
                                    std::string(65535, 'y') + "\r\n" + std::string(10, 'z')};
  const char alphabet[] = {'a', 'b', '\n', '\r', 26, '\0', ' '};
  for (int i = 0; i < 6; ++i) {
    std::string text;
    std::size_t length = 1 + random() % 200000;
    // Few Ctrl-Zs, or every text would end early.
    for (std::size_t at = 0; at < length; ++at) {
      unsigned pick = random() % 1000;
      text += pick == 0 ? char(26) : alphabet[pick % 7 == 4 ? 0 : pick % 7];
    }
    texts.push_back(text);
  }
  lomarix::testing::ScratchDir scratch("text-file");
  std::string path = (scratch.path() / "text.txt").string();
  for (const std::string& text : texts) {
    // Each text as it is in every mode, and as UTF-16 in both byte orders, which a
    // description reads as the same text.
    struct Form {
      FileMode mode;
      std::string stored;
      const char* name;
    } forms[] = {{FileMode::kText, text, "text"},
                 {FileMode::kBytes, text, "bytes"},
                 {FileMode::kDescription, text, "description"},
                 {FileMode::kDescription, Utf16(text, false), "UTF-16LE description"},
                 {FileMode::kDescription, Utf16(text, true), "UTF-16BE description"}};
    for (const Form& form : forms) {
      FileMode mode = form.mode;
      SCOPED_TRACE("length " + std::to_string(text.size()) + ", " + form.name);
      {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        std::fwrite(form.stored.data(), 1, form.stored.size(), file);
        std::fclose(file);
      }
      std::string expected = Filtered(text, mode);
      std::vector<std::string> seeks[2];
      for (bool memory : {false, true}) {
        LineReader reader;
        auto open = [&] {
          if (memory) {
            reader.OpenMemory(form.stored, mode);
          } else {
            ASSERT_TRUE(reader.Open(path, mode));
          }
        };
        // Positioned from either end, the file and the same bytes in memory agree.
        for (long offset : {-1L, -3L, -70000L, 0L, 5L, 65537L}) {
          open();
          reader.Seek(offset, offset < 0 ? SEEK_END : SEEK_SET);
          std::string rest;
          reader.ReadRest(rest);
          seeks[memory].push_back(rest);
        }
        open();
        std::string rest;
        reader.ReadRest(rest);
        EXPECT_EQ(expected, rest);

        open();
        std::vector<std::string> lines;
        for (std::string line; reader.ReadLine(line);) lines.push_back(line);
        EXPECT_EQ(Pieces(expected, expected.size() + 2), lines);

        // The rest after a first line: what the reader holds already, then the file.
        open();
        std::string first;
        if (reader.ReadLine(first)) {
          ASSERT_EQ(0u, expected.compare(0, first.size(), first));
          reader.ReadRest(rest);
          EXPECT_EQ(expected.substr(first.size()), rest);
        }

        for (std::size_t size : {2, 3, 512}) {
          open();
          std::vector<std::string> pieces;
          std::vector<char> piece(size, '\1');
          while (reader.ReadPiece(piece.data(), size)) {
            // A zero byte hides the rest of a piece from strlen; the filling shows where it ends.
            std::size_t length = size - 1;
            while (length > 0 && piece[length] != '\0') --length;
            pieces.emplace_back(piece.data(), length);
            std::fill(piece.begin(), piece.end(), '\1');
          }
          std::vector<std::string> wanted = Pieces(expected, size);
          ASSERT_EQ(wanted.size(), pieces.size()) << "piece size " << size;
          for (std::size_t i = 0; i < wanted.size(); ++i) {
            ASSERT_EQ(wanted[i], pieces[i]) << "piece size " << size << ", piece " << i;
          }
        }
      }
      EXPECT_EQ(seeks[0], seeks[1]);
    }
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace lomarix
