/*
 * Handles download addresses as plain strings: it escapes the path, splits an address into host,
 * port and path, and works out where a redirect leads. The three jobs are independent, keep no
 * state between calls and do no network work. Bad input shows in the result, as an empty string or
 * false. A resolved redirect target still has to go through ParseUrl, because an absolute
 * reference is passed on with only its characters and scheme checked, not its host, port or path.
 */
#include "http_url.h"

#include <cwctype>

#include "ansi_text.h"

namespace {

// "%" is not in this set, so escaping an already escaped address changes it again: "%20" becomes
// "%2520".
bool StaysUnescaped(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
         c == '/' || c == ':' || c == '_';
}

// Plain range checks keep the result independent of the locale. "@" and "[" are refused, which
// rules out user names and IPv6 literals in an address.
bool IsHostCharacter(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'.' ||
         c == L'-' || c == L'_';
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = wchar_t(std::towlower(c));
  return text;
}

// Position where the path of an address with "://" begins (npos: none).
std::size_t PathStart(const std::wstring& url) {
  const std::size_t scheme = url.find(L"://");
  if (scheme == std::wstring::npos) return std::wstring::npos;
  // The search starts behind "://" so that its own slashes are not taken for the path.
  return url.find(L'/', scheme + 3);
}

// Removes "." and ".." segments from an absolute path (RFC 3986, 5.2.4).
std::wstring RemoveDotSegments(std::wstring input) {
  // Moves the path segment by segment from input to output, and ".." takes the last segment off
  // output again. "/a/b/../c" builds "/a/b", drops "/b" and ends as "/a/c".
  std::wstring output;
  while (!input.empty()) {
    if (input.compare(0, 3, L"../") == 0) {
      input.erase(0, 3);
    } else if (input.compare(0, 2, L"./") == 0) {
      input.erase(0, 2);
    } else if (input.compare(0, 3, L"/./") == 0) {
      // Only two of the three characters go; the remaining "/" starts the next segment.
      input.erase(0, 2);
    } else if (input == L"/.") {
      input = L"/";
    } else if (input.compare(0, 4, L"/../") == 0 || input == L"/..") {
      // A closing "/.." has size 3 and leaves "/", so the result still ends as a directory.
      // Otherwise the "/" after the dots is kept.
      input = input.size() == 3 ? std::wstring(L"/") : input.substr(3);
      const std::size_t cut = output.rfind(L'/');
      // With nothing left in output the ".." has no effect, so "/../x" gives "/x" and never climbs
      // above the root.
      output.erase(cut == std::wstring::npos ? 0 : cut);
    } else if (input == L"." || input == L"..") {
      input.clear();
    } else {
      // Searching from 1 skips the segment's own leading "/". For the last segment next is npos,
      // and both calls below then take the whole rest.
      const std::size_t next = input.find(L'/', 1);
      output += input.substr(0, next);
      input.erase(0, next);
    }
  }
  return output;
}

// The scheme of an absolute reference ("http" for "HTTP://x"), empty when
// the reference has none.
std::wstring SchemeOf(const std::wstring& reference) {
  // A "/" or "?" ahead of the colon ends the search, so "files/a:b" counts as relative, while
  // "name:80" yields the scheme "name".
  for (std::size_t i = 0; i < reference.size(); ++i) {
    const wchar_t c = reference[i];
    if (c == L':') return i == 0 ? std::wstring() : Lower(reference.substr(0, i));
    const bool letter = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
    if (!letter && (i == 0 || !((c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.'))) {
      return std::wstring();
    }
  }
  return std::wstring();
}

}  // namespace

std::wstring EscapeUrl(const std::wstring& url) { return EscapeUrl(url, kAnsiCodePage); }

std::wstring EscapeUrl(const std::wstring& url, std::uint32_t codePage) {
  std::size_t pathStart = 0;
  const std::size_t scheme = url.find(L"://");
  if (scheme != std::wstring::npos) {
    // A backslash also ends the host here, since it is turned into "/" below.
    pathStart = url.find_first_of(L"/\\", scheme + 3);
    if (pathStart == std::wstring::npos) pathStart = url.size();
  }
  // The separators are turned on the wide text: in the narrow form a 0x5C
  // byte may be the second byte of a double-byte character (GBK 誠 is
  // D5 5C), which must reach the server as %5C, not split the name.
  std::wstring slashed = url;
  for (std::size_t i = pathStart; i < slashed.size(); ++i) {
    if (slashed[i] == L'\\') slashed[i] = L'/';
  }
  const std::string ansi = ToCodePage(slashed, codePage);
  if (ansi.empty() || ansi.size() > kMaxUrlBytes) return std::wstring();
  // The prefix is converted on its own to get its length in bytes; a wide index would be off as
  // soon as a character takes two bytes.
  const std::size_t ansiPathStart = ToCodePage(slashed.substr(0, pathStart), codePage).size();
  static const char kHex[] = "0123456789ABCDEF";
  std::string escaped = ansi.substr(0, ansiPathStart);
  for (std::size_t i = ansiPathStart; i < ansi.size(); ++i) {
    // Without the unsigned type, bytes from 0x80 up could be negative and index in front of kHex.
    const unsigned char c = static_cast<unsigned char>(ansi[i]);
    if (StaysUnescaped(c)) {
      escaped += char(c);
    } else {
      escaped += '%';
      escaped += kHex[c >> 4];
      escaped += kHex[c & 15];
    }
  }
  // Checked again because escaping triples a byte: 342 escaped bytes already make 1026 characters.
  if (escaped.size() > kMaxUrlBytes) return std::wstring();
  return FromCodePage(escaped, codePage);
}

bool ParseUrl(const std::wstring& url, UrlParts* parts) {
  const std::size_t first = url.find_first_not_of(L' ');
  if (first == std::wstring::npos) return false;
  const std::wstring text = url.substr(first, url.find_last_not_of(L' ') - first + 1);
  const std::size_t scheme = text.find(L"://");
  if (scheme == std::wstring::npos) return false;
  const std::wstring schemeText = Lower(text.substr(0, scheme));
  if (schemeText != L"http" && schemeText != L"ftp") return false;
  const std::size_t path = text.find(L'/', scheme + 3);
  if (path == std::wstring::npos) return false;

  const std::wstring authority = text.substr(scheme + 3, path - scheme - 3);
  const std::size_t colon = authority.find(L':');
  // Without a colon the count is npos, and the host is the whole authority.
  const std::wstring host = authority.substr(0, colon);
  if (host.empty()) return false;
  for (wchar_t c : host) {
    if (!IsHostCharacter(c)) return false;
  }
  std::uint32_t port = 80;
  if (colon != std::wstring::npos) {
    const std::wstring digits = authority.substr(colon + 1);
    // Five digits give at most 99999, so the sum cannot overflow before the range check. "host:/"
    // with an empty port is refused.
    if (digits.empty() || digits.size() > 5) return false;
    port = 0;
    for (wchar_t c : digits) {
      if (c < L'0' || c > L'9') return false;
      port = port * 10 + std::uint32_t(c - L'0');
    }
    if (port == 0 || port > 65535) return false;
  }
  // Stored only after every check has passed.
  parts->text = text;
  parts->host = host;
  parts->port = std::uint16_t(port);
  parts->path = text.substr(path);
  return true;
}

bool ResolveRedirectTarget(const std::wstring& currentUrl, const std::wstring& location,
                           std::wstring* target) {
  if (location.empty()) return false;
  for (wchar_t c : location) {
    if (c <= L' ' || c == 0x7F) return false;
  }
  // A target such as "#top" becomes empty here and leads back to the current address further down.
  std::wstring reference = location.substr(0, location.find(L'#'));

  const std::wstring scheme = SchemeOf(reference);
  if (!scheme.empty()) {
    if (scheme != L"http" || reference.compare(scheme.size(), 3, L"://") != 0) return false;
    // Taken as written: an address without a path is refused when parsed,
    // like any address the launcher is given.
    *target = reference;
    return true;
  }

  // Must come before the check for "//", so that "\\host" and "/\host" are refused as well.
  for (wchar_t& c : reference) {
    if (c == L'\\') c = L'/';
  }
  if (reference.compare(0, 2, L"//") == 0) return false;  // would change the host
  const std::size_t pathStart = PathStart(currentUrl);
  if (pathStart == std::wstring::npos) return false;
  const std::wstring origin = currentUrl.substr(0, pathStart);
  const std::wstring currentPathAndQuery = currentUrl.substr(pathStart);
  // The query is cut off so that a "/" inside it cannot be taken for the end of the directory.
  const std::wstring currentPath = currentPathAndQuery.substr(0, currentPathAndQuery.find(L'?'));

  if (reference.empty()) {
    *target = currentUrl;
    return true;
  }
  if (reference[0] == L'?') {
    *target = origin + currentPath + reference;
    return true;
  }
  const std::size_t query = reference.find(L'?');
  const std::wstring referencePath = reference.substr(0, query);
  const std::wstring referenceQuery = query == std::wstring::npos ? std::wstring() : reference.substr(query);
  std::wstring merged;
  // referencePath has a first character: an empty reference and one starting with "?" have
  // returned above.
  if (referencePath[0] == L'/') {
    merged = referencePath;
  } else {
    // Keeps the current directory with its closing "/". From "/a/b.txt", "../c.txt" merges to
    // "/a/../c.txt" and resolves to "/c.txt".
    merged = currentPath.substr(0, currentPath.rfind(L'/') + 1) + referencePath;
  }
  *target = origin + RemoveDotSegments(merged) + referenceQuery;
  return true;
}
