/*
 * Writes build numbers as text, reads them back, and finds the one a product page announces.
 * pageBuild cuts out the run of digits and dots after a keyword and hands it to parseBuildNumber,
 * whose −1 stands for "no number"; versionText and updateOfferText go the other way, through
 * formatBuild. No state is kept between calls.
 */
#include "app/build_number.h"

#include <cstdio>
#include <limits>

namespace quillmere {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::string formatBuild(int build) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%03d", build / 1000, build % 1000);
  return text;
}

int parseBuildNumber(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return -1;
  // A page may carry any number of digits; anything past what an int holds is no build.
  constexpr long long Largest = std::numeric_limits<int>::max();
  long long major = 0;
  for (std::size_t i = 0; i < dot; ++i) {
    if (!isDigit(text[i])) return -1;
    major = major * 10 + (text[i] - '0');
    // Checked after each digit, so major is still small when the next one is added and no length
    // of input can overflow the long long.
    if (major * 1000 > Largest) return -1;
  }
  int fraction = 0;
  int digits = 0;
  for (std::size_t i = dot + 1; i < text.size() && digits < 3 && isDigit(text[i]); ++i, ++digits)
    fraction = fraction * 10 + (text[i] - '0');
  // Missing places count as zeros on the right: "1.2" becomes 1200, which formatBuild writes as
  // "1.200", not 1002.
  for (; digits < 3; ++digits) fraction *= 10;
  const long long build = major * 1000 + fraction;
  return build > Largest ? -1 : static_cast<int>(build);
}

int pageBuild(std::string_view page) {
  int result = -1;
  for (std::string_view keyword : {std::string_view("Current build"), std::string_view("Version")}) {
    for (std::size_t at = page.find(keyword); at != std::string_view::npos;
         at = page.find(keyword, at + keyword.size())) {
      std::size_t begin = at + keyword.size();
      while (begin < page.size() && (page[begin] == ' ' || page[begin] == ':' || page[begin] == '='))
        ++begin;
      std::size_t end = begin;
      while (end < page.size() && (isDigit(page[end]) || page[end] == '.')) ++end;
      if (end == begin) continue;
      const int build = parseBuildNumber(page.substr(begin, end - begin));
      // An unreadable number leaves the earlier result standing. "Version" is searched second, so
      // a valid number after it wins wherever it stands on the page.
      if (build != -1) result = build;
    }
  }
  return result;
}

std::string versionText(bool updateAvailable, std::string_view productPageUrl) {
  if (updateAvailable) return "Update available, " + std::string(productPageUrl);
  return "Version " + formatBuild(OwnBuild);
}

std::string updateOfferText(int build) {
  return "Version " + formatBuild(build) + " is on the shelf.\n\nOpen the page?";
}

}  // namespace quillmere
