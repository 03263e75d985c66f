// The board's text lists (ALLFILES.TXT, NEWFILES.TXT): a header and a footer that the sysop
// may edit, then per area a header and its entries as its list holds them, then the totals.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/area_listing.h"

namespace lomarix {

// What the fields of a header or footer stand for: @DATE@, @AREAS@, @FILES@, @BYTES@, @DAYS@.
struct BoardFields {
  std::string date;
  std::size_t areas = 0;
  std::size_t files = 0;
  std::uint64_t bytes = 0;
  unsigned days = 0;
};

// The text with its fields filled in and each line ended with CR LF.
std::string FillBoardText(const std::string& text, const BoardFields& fields);

// Appends the area's header and the entries of the files that `take` takes to `body`; an area
// that has none of them is left out unless `empty_areas`. Counts them into `fields`.
void AppendBoardArea(const AreaListing& area, const std::function<bool(const BoardFile&)>& take,
                     bool empty_areas, std::string& body, BoardFields& fields);
// The whole list: the header, the areas' body, the totals and the footer, the fields filled
// in from `fields`.
// The body's own buffer becomes the list.
std::string FinishBoardList(const std::string& header, std::string body,
                            const std::string& footer, const BoardFields& fields);

}  // namespace lomarix
