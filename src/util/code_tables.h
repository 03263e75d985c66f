// The two Cyrillic code tables (code page 866 and code page 1251), 256 bytes each, and the
// conversion of the DOS code pages 866 and 437 to UTF-8 for web pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace lomarix {

extern const unsigned char kCodeTable866To1251[256];
extern const unsigned char kCodeTable1251To866[256];

enum class DosCodePage { k866, k437 };

// The text in UTF-8: ASCII stays, bytes above 127 become the code page's characters, and the
// control bytes other than tab, line feed and carriage return become the glyphs a DOS screen
// showed for them (0x10 a right-pointing triangle, 0x7F a house), as BBS art uses them.
std::string DosToUtf8(const std::string& text, DosCodePage page);
// The same, appending `length` bytes of `text` to `out`.
void AppendDosUtf8(std::string& out, const char* text, std::size_t length, DosCodePage page);

// The code page of a list's bytes as its INDEX_CP letter tells: W and U read the list as
// code page 866, I as 437, A (each description as its bytes tell) as the tie's letter, U or I;
// any other letter passes the bytes on unread, so none is known.
std::optional<DosCodePage> ListCodePage(char index_cp, char tie_cp);

// One UTF-16 code unit as a byte of the code page: ASCII as it is, a character of the page's
// upper half as its byte, anything else (a surrogate, a character the page lacks, or any
// non-ASCII character when no page is known) as '?'.
char Utf16UnitToDos(std::uint16_t unit, const std::optional<DosCodePage>& page);

}  // namespace lomarix
