#include "util/text_file.h"

#include <cstring>

#include "platform/files.h"

namespace lomarix {

namespace {
constexpr std::size_t kReadChunk = 65536;
// Large writes: a list of 100,000 entries is a few hundred of them. A full disk still shows at
// the latest when the list is closed.
constexpr std::size_t kWriteBuffer = 65536;
constexpr char kCtrlZ = 26;

// Whole code units of UTF-16 text, two bytes each, as one byte each.
void DecodeUnits(const char* raw, std::size_t units, bool big_endian,
                 const std::optional<DosCodePage>& page, char* out) {
  for (std::size_t i = 0; i < units; ++i) {
    auto first = static_cast<unsigned char>(raw[2 * i]);
    auto second = static_cast<unsigned char>(raw[2 * i + 1]);
    auto unit = static_cast<std::uint16_t>(big_endian ? first << 8 | second : second << 8 | first);
    out[i] = Utf16UnitToDos(unit, page);
  }
}
}  // namespace

LineReader::Utf16 LineReader::MarkOf(const char* data, std::size_t size) {
  if (size < 2) return Utf16::kNone;
  auto first = static_cast<unsigned char>(data[0]);
  auto second = static_cast<unsigned char>(data[1]);
  if (first == 0xFF && second == 0xFE) return Utf16::kLittleEndian;
  if (first == 0xFE && second == 0xFF) return Utf16::kBigEndian;
  return Utf16::kNone;
}

LineReader::~LineReader() { Close(); }

bool LineReader::Open(const std::string& path, FileMode mode,
                      const std::optional<DosCodePage>& page) {
  Close();
  // A directory is no file to read, though fopen opens one on POSIX.
  file_ = platform::OpenForReading(path);
  if (file_ == nullptr) return false;
  mode_ = mode;
  at_end_ = false;
  page_ = page;
  if (capacity_ < kReadChunk) {
    buffer_.reset(new char[kReadChunk]);
    capacity_ = kReadChunk;
  }
  begin_ = end_ = 0;
  if (mode == FileMode::kDescription) DetectUtf16();
  return true;
}

void LineReader::DetectUtf16() {
  char mark[2];
  std::size_t got = std::fread(mark, 1, sizeof mark, file_);
  utf16_ = MarkOf(mark, got);
  if (utf16_ != Utf16::kNone) {
    if (!raw_) raw_.reset(new char[kReadChunk]);
    return;
  }
  // Back to the start; where the file cannot seek, the bytes read are kept instead.
  if (got > 0 && std::fseek(file_, 0, SEEK_SET) != 0) {
    std::memcpy(buffer_.get(), mark, got);
    end_ = got;
  }
}

void LineReader::OpenMemory(std::string_view data, FileMode mode,
                            const std::optional<DosCodePage>& page) {
  Close();
  memory_ = true;
  mode_ = mode;
  at_end_ = false;
  page_ = page;
  if (mode == FileMode::kDescription) utf16_ = MarkOf(data.data(), data.size());
  std::string decoded;
  if (utf16_ != Utf16::kNone) {
    // A last byte without its pair is a character of its own, shown as '?'.
    std::size_t units = (data.size() - 2) / 2;
    decoded.assign(units + data.size() % 2, '?');
    DecodeUnits(data.data() + 2, units, utf16_ == Utf16::kBigEndian, page, &decoded[0]);
    data = decoded;
  }
  buffer_.reset(new char[data.size() + 1]);
  capacity_ = data.size() + 1;
  std::memcpy(buffer_.get(), data.data(), data.size());
  memory_size_ = data.size();
  begin_ = 0;
  end_ = memory_size_;
}

void LineReader::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  memory_ = false;
  begin_ = end_ = 0;
  pending_newline_ = false;
  utf16_ = Utf16::kNone;
  carry_ = -1;
}

bool LineReader::Fill() {
  if (at_end_ || file_ == nullptr) {
    at_end_ = true;
    return false;
  }
  std::size_t got =
      utf16_ == Utf16::kNone ? std::fread(buffer_.get(), 1, capacity_, file_) : ReadUtf16();
  begin_ = 0;
  end_ = got;
  if (got == 0) at_end_ = true;
  return got > 0;
}

std::size_t LineReader::ReadUtf16() {
  for (;;) {
    std::size_t have = 0;
    if (carry_ >= 0) {
      raw_[0] = static_cast<char>(carry_);
      carry_ = -1;
      have = 1;
    }
    std::size_t got = std::fread(raw_.get() + have, 1, kReadChunk - have, file_);
    std::size_t total = have + got;
    if (got == 0) {
      if (have == 0) return 0;
      buffer_[0] = '?';
      return 1;
    }
    std::size_t units = total / 2;
    DecodeUnits(raw_.get(), units, utf16_ == Utf16::kBigEndian, page_, buffer_.get());
    if (total % 2 != 0) carry_ = static_cast<unsigned char>(raw_[total - 1]);
    if (units > 0) return units;
  }
}

std::size_t LineReader::Take(char* out, std::size_t limit, bool& line_ended) {
  line_ended = false;
  std::size_t taken = 0;
  while (taken < limit) {
    if (pending_newline_) {
      pending_newline_ = false;
      out[taken++] = '\n';
      line_ended = true;
      break;
    }
    if (begin_ == end_ && !Fill()) {
      line_ended = true;
      break;
    }
    const char* from = buffer_.get() + begin_;
    std::size_t look = end_ - begin_;
    if (look > limit - taken) look = limit - taken;
    std::size_t plain = 0;
    if (mode_ == FileMode::kBytes) {
      const void* newline = std::memchr(from, '\n', look);
      plain = newline == nullptr ? look : static_cast<const char*>(newline) - from;
    } else {
      while (plain < look) {
        char c = from[plain];
        if (c == '\n' || c == kCtrlZ || c == '\r') break;
        ++plain;
      }
    }
    std::memcpy(out + taken, from, plain);
    taken += plain;
    begin_ += plain;
    if (plain == look) continue;
    char c = from[plain];
    if (c == kCtrlZ) {
      at_end_ = true;
      begin_ = end_ = 0;
      line_ended = true;
      break;
    }
    ++begin_;
    if (c == '\r') {
      if (mode_ == FileMode::kText) continue;
      // A CR ends its line, unless a LF follows to end it.
      out[taken++] = '\r';
      if (begin_ == end_) Fill();
      pending_newline_ = begin_ == end_ || buffer_[begin_] != '\n';
      continue;
    }
    out[taken++] = '\n';
    line_ended = true;
    break;
  }
  return taken;
}

bool LineReader::ReadPiece(char* buffer, std::size_t size) {
  return ReadPieceLength(buffer, size) > 0;
}

std::size_t LineReader::ReadPieceLength(char* buffer, std::size_t size) {
  if (size < 2) return 0;
  bool line_ended;
  std::size_t length = Take(buffer, size - 1, line_ended);
  buffer[length] = '\0';
  return length;
}

bool LineReader::ReadLine(std::string& line) {
  // In bytes mode a line that the buffer holds whole is copied at once.
  if (mode_ == FileMode::kBytes && begin_ < end_) {
    const char* from = buffer_.get() + begin_;
    const void* newline = std::memchr(from, '\n', end_ - begin_);
    if (newline != nullptr) {
      std::size_t length = static_cast<std::size_t>(static_cast<const char*>(newline) - from) + 1;
      line.assign(from, length);
      begin_ += length;
      return true;
    }
  }
  line.clear();
  constexpr std::size_t kStep = 256;
  bool line_ended = false;
  while (!line_ended) {
    std::size_t had = line.size();
    line.resize(had + kStep);
    line.resize(had + Take(&line[had], kStep, line_ended));
  }
  return !line.empty();
}

bool LineReader::ReadRest(std::string& text) {
  text.clear();
  if (mode_ == FileMode::kBytes) {
    // Bytes are kept as they are, so the rest is copied in blocks without a look at its lines
    // (an old list of 100,000 entries is 200,000 lines).
    long size = memory_ ? 0 : Size();
    if (size > 0) text.reserve(static_cast<std::size_t>(size));
    if (end_ > begin_) text.assign(buffer_.get() + begin_, end_ - begin_);
    begin_ = end_;
    while (Fill()) text.append(buffer_.get(), end_);
    return !text.empty();
  }
  bool line_ended;
  for (;;) {
    std::size_t had = text.size();
    std::size_t step = had < kReadChunk ? kReadChunk : had;
    text.resize(had + step);
    std::size_t got = 0;
    // Take stops at each newline; the rest of the step is filled line after line.
    while (got < step) {
      std::size_t now = Take(&text[had + got], step - got, line_ended);
      got += now;
      if (now == 0 && line_ended) break;
    }
    text.resize(had + got);
    if (got < step) return !text.empty();
  }
}

bool LineReader::Seek(long offset, int whence) {
  pending_newline_ = false;
  if (memory_) {
    long size = static_cast<long>(memory_size_);
    long target = whence == SEEK_SET ? offset : whence == SEEK_END ? size + offset : -1;
    // As fseek on a file: before the start fails and leaves the position, past the end
    // succeeds and reads nothing.
    if (target < 0) return false;
    begin_ = target > size ? memory_size_ : static_cast<std::size_t>(target);
    end_ = memory_size_;
    at_end_ = false;
    return true;
  }
  if (file_ == nullptr) return false;
  begin_ = end_ = 0;
  at_end_ = false;
  if (utf16_ == Utf16::kNone) return std::fseek(file_, offset, whence) == 0;
  // In code units after the mark, as in the converted text held in memory.
  carry_ = -1;
  long units = (Size() - 1) / 2;
  long target = whence == SEEK_SET ? offset : whence == SEEK_END ? units + offset : -1;
  if (target < 0) return false;
  return std::fseek(file_, 2 + 2 * target, SEEK_SET) == 0;
}

long LineReader::Size() {
  if (memory_) return static_cast<long>(memory_size_);
  if (file_ == nullptr) return 0;
  long here = std::ftell(file_);
  std::fseek(file_, 0, SEEK_END);
  long size = std::ftell(file_);
  std::fseek(file_, here, SEEK_SET);
  return size < 0 ? 0 : size;
}

TextWriter::~TextWriter() { Close(); }

bool TextWriter::Create(const std::string& path) { return Start(platform::OpenFile(path, "w+b")); }

bool TextWriter::CreateNew(const std::string& path) { return Start(platform::CreateNewFile(path)); }
bool TextWriter::Rewrite(const std::string& path) {
  bool started = Start(platform::RewriteOwnFile(path));
  cut_at_close_ = started;
  return started;
}

bool TextWriter::Start(std::FILE* file) {
  Close();
  failed_ = false;
  file_ = file;
  if (file_ == nullptr) return false;
  // The gathering is done here; a second buffer in stdio would only put off a full disk.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  if (!buffer_) buffer_.reset(new char[kWriteBuffer]);
  used_ = 0;
  return file_ != nullptr;
}

// Entries are written a few bytes at a time; they are gathered here and handed to the file in
// large writes. A failed write is kept in failed_ and seen at the next check.

void TextWriter::Put(const char* data, std::size_t length) {
  if (file_ == nullptr || length == 0) return;
  if (used_ + length > kWriteBuffer) {
    Drain();
    if (length >= kWriteBuffer) {
      if (std::fwrite(data, 1, length, file_) != length) failed_ = true;
      return;
    }
  }
  std::memcpy(buffer_.get() + used_, data, length);
  used_ += length;
}

void TextWriter::Drain() {
  if (used_ == 0 || file_ == nullptr) return;
  if (std::fwrite(buffer_.get(), 1, used_, file_) != used_) failed_ = true;
  used_ = 0;
}

void TextWriter::Write(const char* text, std::size_t length) {
  const char* end = text + length;
  while (text < end) {
    const void* found = std::memchr(text, '\n', static_cast<std::size_t>(end - text));
    if (found == nullptr) break;
    const char* newline = static_cast<const char*>(found);
    Put(text, static_cast<std::size_t>(newline - text));
    Put("\r\n", 2);
    text = newline + 1;
  }
  Put(text, static_cast<std::size_t>(end - text));
}

void TextWriter::Write(const char* text) { Write(text, std::strlen(text)); }

void TextWriter::WriteSpaces(long count) {
  static const std::string kBlanks(64, ' ');
  while (count > 0) {
    std::size_t now = count > 64 ? 64 : static_cast<std::size_t>(count);
    Put(kBlanks.data(), now);
    count -= static_cast<long>(now);
  }
}

bool TextWriter::Close() {
  if (file_ == nullptr) return !failed_;
  Drain();
  if (std::fflush(file_) != 0 || std::ferror(file_)) failed_ = true;
  if (cut_at_close_ && !failed_ && !platform::CutAtPosition(file_)) failed_ = true;
  cut_at_close_ = false;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace lomarix
