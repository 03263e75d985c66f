// The two Cyrillic code tables (code page 866 and code page 1251), 256 bytes each.
#pragma once

namespace lomarix {

extern const unsigned char kCodeTable866To1251[256];
extern const unsigned char kCodeTable1251To866[256];

}  // namespace lomarix
