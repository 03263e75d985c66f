// Files read and written the DOS way: in text mode each newline is stored as CR LF, and on
// reading every CR is dropped and a Ctrl-Z ends the file; in bytes mode nothing changes.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/code_tables.h"

namespace lomarix {

// kDescription: bytes unchanged (CRs kept), but a Ctrl-Z ends the text, as DOS editors put
// one at the end of a description file; a CR not followed by a LF ends its line as CR LF
// does (old Mac editors end lines so); and a text that begins with a UTF-16 byte order mark
// is read as one byte per code unit of the code page given at opening (Utf16UnitToDos), its
// offsets counted in code units after the mark.
enum class FileMode { kText, kBytes, kDescription };

class LineReader {
 public:
  LineReader() = default;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // `page`: what a UTF-16 text is read into (kDescription only).
  bool Open(const std::string& path, FileMode mode,
            const std::optional<DosCodePage>& page = std::nullopt);
  // Reads from text held in memory instead of a file (a member read from an archive).
  void OpenMemory(std::string_view data, FileMode mode,
                  const std::optional<DosCodePage>& page = std::nullopt);
  // The text began with a UTF-16 byte order mark and is read converted.
  bool DecodesUtf16() const { return utf16_ != Utf16::kNone; }
  void Close();
  // Like fgets: at most `size` - 1 bytes, up to and including a newline, then a zero.
  // False at the end of the file, when nothing was read.
  bool ReadPiece(char* buffer, std::size_t size);
  // The same, returning the bytes read (0 at the end), which a zero byte in the text hides
  // from strlen.
  std::size_t ReadPieceLength(char* buffer, std::size_t size);
  // One whole line, newline included when the file has one, however long.
  bool ReadLine(std::string& line);
  // Everything from here to the end of the text, with the mode's changes made.
  bool ReadRest(std::string& text);
  // Positions the file as fseek does; the result is ignored by the callers that seek.
  bool Seek(long offset, int whence);
  // Size of the open file in bytes.
  long Size();

 private:
  bool Fill();
  // Moves up to `limit` bytes of the current line to `out` (newline included), scanning the
  // buffer a block at a time. `line_ended` tells that the newline or the end was reached.
  std::size_t Take(char* out, std::size_t limit, bool& line_ended);

  enum class Utf16 { kNone, kLittleEndian, kBigEndian };
  static Utf16 MarkOf(const char* data, std::size_t size);
  // Looks for a byte order mark at the start of the file and positions it after one, else
  // at its start.
  void DetectUtf16();
  // Fills the buffer with the bytes of whole code units read from the file.
  std::size_t ReadUtf16();

  std::FILE* file_ = nullptr;
  bool memory_ = false;
  FileMode mode_ = FileMode::kText;
  bool at_end_ = false;
  // A lone CR was taken; its line end comes next.
  bool pending_newline_ = false;
  Utf16 utf16_ = Utf16::kNone;
  std::optional<DosCodePage> page_;
  std::unique_ptr<char[]> raw_;  // the file's UTF-16 bytes, read a block at a time
  int carry_ = -1;               // the first byte of a code unit split between two blocks
  // Not a vector: a reader is opened per extracted description, and zero-filling 64 KiB each
  // time was most of the program's own work per archive.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t memory_size_ = 0;  // the bytes held in memory mode
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

class TextWriter {
 public:
  TextWriter() = default;
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Creates the file afresh (truncating an old one).
  bool Create(const std::string& path);
  // Creates a file that does not exist yet, never through a link.
  bool CreateNew(const std::string& path);
  // Writes again, from its start, a file that CreateNew made in a directory of the program's
  // own; what is left of the old text beyond the new goes at Close.
  bool Rewrite(const std::string& path);
  // Writes to a file opened elsewhere, which it then owns; false when there is none.
  bool Start(std::FILE* file);
  void Write(const char* text, std::size_t length);
  void Write(const char* text);
  void Write(const std::string& text) { Write(text.data(), text.size()); }
  void WriteSpaces(long count);
  // Bytes whose line ends are already CR LF.
  void WriteBytes(const char* data, std::size_t length) { Put(data, length); }
  // False when any write, the flush or the close failed.
  bool Close();
  // A write fails when the gathered bytes reach the file; Close reports every failure.
  bool Failed() const { return failed_; }

 private:
  void Put(const char* data, std::size_t length);
  void Drain();

  std::FILE* file_ = nullptr;
  bool failed_ = false;
  bool cut_at_close_ = false;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace lomarix
