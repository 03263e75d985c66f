// The board as one JSON document (UTF-8) for web front ends and BBS importers; its schema is
// doc/board.schema.json.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/area_listing.h"

namespace lomarix {

struct SkippedArea {
  std::string dir;
  std::string reason;
};

struct Duplicates;

struct BoardJsonInput {
  // The areas, their files needed only for the duplicates' names.
  const std::vector<AreaListing>* areas = nullptr;
  std::size_t files = 0;
  std::uint64_t bytes = 0;
  std::size_t new_files = 0;
  const std::vector<SkippedArea>* skipped = nullptr;
  std::int64_t now = 0;
  unsigned days = 0;
  const Duplicates* duplicates = nullptr;  // none: not asked for
};

// "1970-01-01T00:00:00Z" for 0.
std::string IsoTime(std::int64_t seconds);

// Text as UTF-8: bytes of a known code page converted; with none, text that is UTF-8 already
// stays and any other byte above 127 becomes U+FFFD.
std::string BoardUtf8(const std::string& text, const std::optional<DosCodePage>& page);

// The areas file's own text: UTF-8 as a Linux editor writes it, else the list's code page.
std::string AreaText(const std::string& text, const std::optional<DosCodePage>& page);

// The page of one file's text: the area's, or with INDEX_CP=A the one its bytes tell (none
// for UTF-8, which is then taken as it is).
std::optional<DosCodePage> TextPage(const AreaListing& area, const std::string& bytes);

// The text as a JSON string literal, quotes included.
std::string JsonString(const std::string& utf8);

// The JSON object of one area, its files with it; `new_files` counts its new ones.
std::string JsonArea(const AreaListing& area, std::int64_t now, unsigned days,
                     std::size_t& new_files);

// The document around the areas' JsonArea texts, joined by ",\n"; their buffer becomes it.
std::string WriteBoardJson(const BoardJsonInput& input, std::string area_objects);

}  // namespace lomarix
