/*
 * Brings the installed zone list up to date on a thread of its own. Run first calls CheckZoneInfo,
 * which asks the bases in turn for a digest file and compares the digest with the installed list.
 * Only when they differ does DownloadZoneInfo fetch the list into the "update" folder, check it
 * against the same digest and copy it over the installed one. The two steps share m_url and
 * m_serverSha1, so the check has to come before the download. A result other than current or
 * downloaded goes to the observer as a fatal message.
 */
#include "zone_info_refresher.h"

#include <windows.h>

#include <cwctype>
#include <exception>

#include "download_result.h"
#include "file_container.h"
#include "file_copy.h"
#include "logger.h"
#include "markup.h"
#include "path_exists.h"
#include "paths.h"
#include "server_file_caps.h"
#include "server_files.h"
#include "sha1.h"
#include "single_file_fetch.h"
#include "text_compare.h"
#include "update_status.h"
#include "wnd_callback.h"

namespace {

const wchar_t kZoneListName[] = L"zone_info.xml";
const wchar_t kDigestFileName[] = L"zone_info_sha1.xml";
constexpr std::size_t kZoneListBaseCount = 2;

// For the log, which shows both digests in upper case.
std::wstring UpperCase(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

// 40 upper-case digits; a file that cannot be read gives the digest of empty
// input.
std::wstring FileSha1(const std::wstring& path) {
  CSHA1 sha1;
  // A failed read may have fed in part of the file, so the state is reset. A missing list thus
  // gets the digest of empty input, differs from the server's and is downloaded.
  if (!sha1.HashFile(path.c_str())) sha1.Reset();
  sha1.Final();
  // Room for 40 digits and the terminating zero.
  wchar_t digest[41] = {};
  sha1.GetHexDigest(digest);
  return digest;
}

// Blanks, tabs and line breaks, as XML counts white space.
std::wstring TrimXmlBlanks(const std::wstring& text) {
  const wchar_t kBlanks[] = L" \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::wstring::npos) return std::wstring();
  // Both ends are inclusive, hence the + 1: in "\n ab\n" the first kept index is 2 and the last is
  // 3, which gives length 2.
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool IsSha1HexDigest(const std::wstring& text) {
  if (text.size() != 40) return false;
  for (const wchar_t c : text) {
    if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'))) return false;
  }
  return true;
}

}  // namespace

bool ReadZoneInfoSha1(std::wstring& digest, const std::wstring& document) {
  digest.clear();
  MarkupReader reader;
  reader.SetDoc(document);
  if (!reader.FindElem(L"sha1")) return false;
  // A pretty-printed file puts line breaks and indentation around the digest.
  const std::wstring text = TrimXmlBlanks(reader.GetData());
  // Anything but a digest could never equal a list's SHA-1, and the refresh
  // would then end in a failed download at every start.
  if (!IsSha1HexDigest(text)) return false;
  digest = text;
  return true;
}

bool CompareFileSha1(const std::wstring& path, const std::wstring& expected) {
  const std::wstring local = FileSha1(path);
  LogInfo() << L"before sha1:" << local << L" --- after sha1:" << UpperCase(expected);
  return EqualIgnoringCase(local, expected);
}

bool GetLastPathComponent(const std::wstring& path, std::wstring& name) {
  const std::wstring lookedAt = path.substr(0, 259);
  // In "a/b/zone_info.xml" the last separator is at index 3, so the name starts at 4. Without a
  // separator the whole text is the name.
  const std::size_t at = lookedAt.find_last_of(L"\\/");
  if (at == 0) return false;
  name = at == std::wstring::npos ? lookedAt : lookedAt.substr(at + 1);
  return true;
}

RvIniUpdateThread::RvIniUpdateThread(CWndCallBack* observer, const std::wstring& installRoot)
    : m_observer(observer), m_installRoot(installRoot) {
  // An empty sub-path yields the installation root itself, with its trailing "\".
  if (m_installRoot.empty()) GetInstallPath(std::wstring(), m_installRoot);
}

// The wait belongs in this destructor: Run uses m_url and the other members, which are destroyed
// as soon as this body ends.
RvIniUpdateThread::~RvIniUpdateThread() { WaitForEnd(); }

void RvIniUpdateThread::Run() {
  try {
    std::int32_t result = CheckZoneInfo();
    bool refreshed = result == ZoneInfo_Current;
    if (result == ZoneInfo_Changed) {
      result = DownloadZoneInfo();
      refreshed = result == ZoneInfo_Downloaded;
    }
    m_result = result;
    if (refreshed) return;
    // The result serves as an index into the text table, so a value outside the table gives an
    // empty text instead of a read past its end.
    const wchar_t* text = result >= 0 && result < kZoneInfoResultCount ? kZoneInfoResultText[result] : L"";
    if (m_observer) m_observer->FatalMessage(text);
    LogError() << L"update autoupdate.ini error";
  } catch (const std::exception& error) {
    LogError() << L"exception :" << error.what();
  }
}

std::int32_t RvIniUpdateThread::CheckZoneInfo() {
  bool tried = false;
  bool digestFileArrived = false;
  for (std::size_t i = 0; i < kZoneListBaseCount; ++i) {
    tried = true;
    m_url = GetZoneListBaseUrl(i);
    std::wstring text;
    // A base that fails, or whose file holds no digest, passes the turn to the next one. The first
    // valid digest decides, and later bases are not asked.
    if (!FetchFileToString(m_url, kDigestFileName, text, kZoneListDigestCap)) continue;
    digestFileArrived = true;
    std::wstring digest;
    if (!ReadZoneInfoSha1(digest, text)) continue;
    // Kept for DownloadZoneInfo, which checks the fetched list against it.
    m_serverSha1 = digest;
    return CompareFileSha1(m_installRoot + kZoneListName, digest) ? ZoneInfo_Current : ZoneInfo_Changed;
  }
  if (!tried) return ZoneInfo_NoBase;
  // One file that arrived is enough for NoDigest: if base 0 delivers a file without a digest and
  // base 1 delivers nothing, the result is 6, not 4.
  return digestFileArrived ? ZoneInfo_NoDigest : ZoneInfo_NoDigestFile;
}

std::int32_t RvIniUpdateThread::DownloadZoneInfo() {
  const std::wstring folder = m_installRoot + L"update\\";
  if (!PathExists(folder) && !CreateDirectoryW(folder.c_str(), nullptr)) return ZoneInfo_FileError;
  // The parts are joined without a separator, so the base in m_url has to end in one.
  const std::wstring address = m_url + kZoneListName;
  std::wstring name;
  GetLastPathComponent(address, name);
  const std::wstring target = folder + name;
  if (PathExists(target)) {
    // DeleteFileW refuses a read-only file; setting the archive attribute alone clears that flag.
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_ARCHIVE);
    if (!DeleteFileW(target.c_str())) return ZoneInfo_FileError;
  }
  LogInfo() << L"Download package address:" << address;
  FileContainer file(target);
  const std::int32_t result = HttpFetchCappedFile(&file, address, kZoneListCap);
  // The file is closed before it is read again for its digest and copied.
  file.Close();
  if (result != Success_Download) {
    LogError() << L"HttpFetchFile download error";
    return ZoneInfo_DownloadFailed;
  }
  // The list names the game servers the player connects to: only the list
  // the digest file vouches for replaces the installed one.
  if (!CompareFileSha1(target, m_serverSha1)) {
    LogError() << L"HttpFetchFile download error: zone_info.xml differs from zone_info_sha1.xml";
    return ZoneInfo_DownloadFailed;
  }
  // The download also stays in the "update" folder until the next one deletes it.
  CopyFileIfExists(m_installRoot + kZoneListName, target);
  return ZoneInfo_Downloaded;
}
