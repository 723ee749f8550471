/*
 * Translates whole buffers between stored bytes and the text the game's streams see, and
 * recognises the marker line in the delivered text. The line functions expect text that has
 * already passed through TextModeRead.
 */
#include "settings_text_stream.h"

#include <cstring>

namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kTextEnd = 0x1A;
constexpr std::size_t kFirstLineLimit = 50;
constexpr char kMarker[] = "ZULArchive";

}  // namespace

std::string TextModeRead(const std::string& stored) {
  std::string delivered;
  delivered.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const char c = stored[i];
    if (c == kTextEnd) break;
    // Only a CR directly before an LF is dropped: CR CR LF is delivered as CR LF.
    if (c == kCarriageReturn && i + 1 < stored.size() && stored[i + 1] == kLineFeed) {
      delivered.push_back(kLineFeed);
      ++i;
      continue;
    }
    delivered.push_back(c);
  }
  return delivered;
}

std::string TextModeWrite(const std::string& bytes) {
  std::string stored;
  stored.reserve(bytes.size() + bytes.size() / 16);
  for (const char c : bytes) {
    // A CR already in front of the LF is kept as well, so CR LF is stored as CR CR LF, which
    // TextModeRead turns back into CR LF.
    if (c == kLineFeed) stored.push_back(kCarriageReturn);
    stored.push_back(c);
  }
  return stored;
}

std::size_t FirstLineLength(const std::string& delivered) {
  const std::size_t limit = delivered.size() < kFirstLineLimit ? delivered.size() : kFirstLineLimit;
  const std::size_t lineFeed = delivered.find(kLineFeed);
  // An LF at index 10 gives length 11; one at index 50 lies past the limit, and the result is 50.
  if (lineFeed != std::string::npos && lineFeed < limit) return lineFeed + 1;
  return limit;
}

bool IsMarkerLine(const std::string& delivered) {
  // The line lands in a zeroed buffer and is compared up to its first zero.
  const std::string line = delivered.substr(0, FirstLineLength(delivered));
  // The LF belongs to the line, so the marker followed directly by an LF does not match.
  return std::strcmp(line.c_str(), kMarker) == 0;
}
