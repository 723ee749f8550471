#include "package_unpack.h"

int UnpackPackageOver(const std::wstring& archive, const std::wstring& target, const std::wstring& expectedMd5,
                      ArchiveWriteFn write, DWORD& lastError) {
  const std::size_t cut = target.find_last_of(L"\\/");
  const std::wstring folder = cut == std::wstring::npos ? std::wstring() : target.substr(0, cut);
  const std::wstring name = cut == std::wstring::npos ? target : target.substr(cut + 1);
  // The wide entry takes every path without loss; the narrow form would cut
  // a name at the first character the ANSI code page lacks.
  const std::wstring workFolder = L"-w" + folder;
  const std::wstring outputFolder = L"-o" + folder;
  const std::wstring include = L"-ir!" + name;
  const wchar_t* const arguments[] = {L"DELETED",          L"e", archive.c_str(), workFolder.c_str(),
                                      outputFolder.c_str(), include.c_str()};
  SetLastError(0);
  const int result = RunArchiveTool(6, arguments, write, expectedMd5);
  lastError = GetLastError();
  return result;
}
