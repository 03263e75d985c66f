// What the configured extension of an archive and the names of its members say before the
// archive itself is looked at.
#pragma once

#include <string>

#include "util/text_lines.h"

namespace lomarix {

// The family (as MemberList names it) that an archive of the extension must be; nullptr
// where any may be.
inline const char* FamilyOfExtension(const std::string& extension) {
  struct Known {
    const char* extension;
    const char* family;
  };
  static const Known kKnown[] = {{"ZIP", "zip"}, {"7Z", "7z"},   {"LZH", "lha"},
                                 {"LHA", "lha"}, {"ARJ", "arj"}, {"RAR", "rar"}};
  for (const Known& known : kKnown) {
    if (EqualIgnoringCase(extension, known.extension)) return known.family;
  }
  return nullptr;
}

// A member stored without a directory part.
inline bool AtArchiveRoot(const std::string& name) {
  return name.find_first_of("/\\") == std::string::npos;
}

}  // namespace lomarix
