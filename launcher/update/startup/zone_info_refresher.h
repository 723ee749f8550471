// The zone-list refresher: before the main window loads zone_info.xml it
// compares the installed copy's SHA-1 with the digest file of the first
// zone-list server that delivers one, and downloads the list when they
// differ. A failed refresh is fatal: the window's FatalMessage shows the
// result's text and ends the launcher.
#pragma once

#include <cstdint>
#include <string>

#include "thread.h"

class CWndCallBack;

// Results of a refresh (their texts: kZoneInfoResultText).
enum ZoneInfoResult : std::int32_t {
  ZoneInfo_Downloaded = 0,     // the new list was downloaded and installed
  ZoneInfo_Current = 1,        // the installed list has the server's digest
  ZoneInfo_Changed = 2,        // the digests differ: download
  ZoneInfo_NoBase = 3,         // no zone-list base was tried
  ZoneInfo_NoDigestFile = 4,   // no base delivered zone_info_sha1.xml
  ZoneInfo_NoDigest = 6,       // digest files arrived, none held "sha1"
  ZoneInfo_FileError = 7,      // the "update" folder or its old copy
  ZoneInfo_DownloadFailed = 8, // the download failed or its digest differs
};

class RvIniUpdateThread : public Orrin::Thread {
 public:
  // `observer` is the main window's callback interface (not owned; none in
  // tests). `installRoot` ends in "\"; empty means the launcher's own root.
  explicit RvIniUpdateThread(CWndCallBack* observer, const std::wstring& installRoot = std::wstring());
  ~RvIniUpdateThread() override;

  void Run() override;

  // 1, 2, 3, 4 or 6; sets m_url to the base that delivered the digest.
  std::int32_t CheckZoneInfo();
  // 0, 7 or 8 from the base in m_url. The downloaded list replaces the
  // installed one only when its SHA-1 is the digest CheckZoneInfo read.
  std::int32_t DownloadZoneInfo();

  // The result of the last Run.
  std::int32_t result() const { return m_result; }
  const std::wstring& url() const { return m_url; }

 private:
  CWndCallBack* m_observer;
  std::wstring m_url;
  std::wstring m_installRoot;
  // The digest of the server's list, as the digest file gave it.
  std::wstring m_serverSha1;
  std::int32_t m_result = -1;
};

// Loads a digest file's text and gives the digest in its top-level element
// "sha1": 40 hexadecimal digits, blanks and line breaks around them ignored.
// False, with an empty digest, when there is no such element or its text is
// not a digest; the refresh counts both as a digest file without its element.
bool ReadZoneInfoSha1(std::wstring& digest, const std::wstring& document);
// SHA-1 of the file (that of empty input when it cannot be read) against the
// expected digest, without regard to case; logs both in upper case.
bool CompareFileSha1(const std::wstring& path, const std::wstring& expected);
// The text after the last "/" or "\" of the first 259 characters; false when
// the only separator is the first character.
bool GetLastPathComponent(const std::wstring& path, std::wstring& name);
