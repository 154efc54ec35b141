// Build numbers: M × 1000 + f, written "M.fff". The program's own, and the one a product page
// announces.
#pragma once

#include <string>
#include <string_view>

namespace quillmere {

inline constexpr int OwnBuild = 1;

// "%d.%03d" of (build / 1000, build % 1000): 1 is "0.001", 1234 is "1.234".
std::string formatBuild(int build);

// "M.f": digits (possibly none) before the first ".", then at most three digits after it,
// scaled to three places. −1 without a "." or with anything but digits before it. Values
// that would not fit an int are −1 too.
int parseBuildNumber(std::string_view text);

// The last valid number after "Current build" and then after "Version" (exact bytes), each
// followed by any mix of " ", ":" and "="; −1 when there is none.
int pageBuild(std::string_view page);

// What VersionLabel reads.
std::string versionText(bool updateAvailable, std::string_view productPageUrl);

// The update offer's text for a newer build.
std::string updateOfferText(int build);

}  // namespace quillmere
