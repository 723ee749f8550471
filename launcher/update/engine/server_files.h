// What the update servers publish: the table of server base addresses and the
// version file current_version.xml at the root of each update base.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class UpdateControl;

constexpr std::size_t kServerBaseCount = 10;

// Two zone-list bases, then the update bases of the update-server ids 0 to 3,
// then their resource bases. Id 0 has empty bases. Zone-list and resource
// bases end in "/", update bases do not.
extern const wchar_t* const kServerBaseUrls[kServerBaseCount];

// The table that every lookup reads: kServerBaseUrls, unless a test put its
// own table of kServerBaseCount entries here before any thread fetches.
extern const wchar_t* const* g_serverBaseUrls;

// Zone-list base 0 or 1.
std::wstring GetZoneListBaseUrl(std::size_t index);
// The update base (resource base) of an update-server id; false for an id of
// 4 or more, which has none. Id 0 gives an empty base.
bool GetUpdateBaseUrl(std::uint16_t serverId, std::wstring& base);
bool GetResourceBaseUrl(std::uint16_t serverId, std::wstring& base);

// The three texts of a version file, and which of them it held.
struct CurrentVersion {
  std::wstring lastVersionNum;
  std::wstring lastResVersionNum;
  std::wstring hashFileHash;
  bool hasLastVersionNum = false;
  bool hasLastResVersionNum = false;
  bool hasHashFileHash = false;

  bool complete() const { return hasLastVersionNum && hasLastResVersionNum && hasHashFileHash; }
};

// Reads a version file's text: "lastversionnum", "lastresversionnum" and
// "hashfilehash" at the top level, in this order (each search starts after
// the element found before).
CurrentVersion ParseCurrentVersion(const std::wstring& text);

// Fetches current_version.xml from the update base of `serverId` and stores
// the texts it holds in the controller (a missing one keeps its earlier
// text). `version` receives "lastversionnum". True only when the file arrived
// and held all three. The first form stores in the process-wide controller.
// `fetchResult`, when given, receives the download's result code.
bool FetchCurrentVersion(std::uint16_t serverId, std::wstring& version);
bool FetchCurrentVersion(std::uint16_t serverId, std::wstring& version, UpdateControl& control,
                         std::int32_t* fetchResult = nullptr);
