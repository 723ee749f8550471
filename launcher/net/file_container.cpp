#include "file_container.h"

namespace {

// Creates every missing folder on the way to the file; failures show when the
// file is opened.
void CreateParentFolders(std::wstring& path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != L'\\' && path[i] != L'/') continue;
    path[i] = L'\\';
    if (i == 0) continue;
    // With its separator, so a folder whose name ends in blanks or a dot is
    // that folder: without it the system trims the name as a last component.
    const std::wstring folder = path.substr(0, i + 1);
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
      CreateDirectoryW(folder.c_str(), nullptr);
    }
  }
}

}  // namespace

FileContainer::FileContainer(const std::wstring& path) : m_file(INVALID_HANDLE_VALUE), m_path(path) {
  CreateParentFolders(m_path);
  m_file = CreateFileW(m_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

FileContainer::~FileContainer() { Close(); }

bool FileContainer::WriteText(const char* text, std::int32_t length) {
  if (m_file == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (length < 0 || (length > 0 && !text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  DWORD written = 0;
  if (!WriteFile(m_file, text, DWORD(length), &written, nullptr)) return false;
  if (written != DWORD(length)) {
    // WriteFile reports a short write on a full disk as success.
    SetLastError(ERROR_DISK_FULL);
    return false;
  }
  return true;
}

bool FileContainer::Write(const char* data, std::int32_t length) { return WriteText(data, length); }

std::int64_t FileContainer::MoveTo(std::int64_t distance, DWORD method) {
  LARGE_INTEGER move;
  move.QuadPart = distance;
  LARGE_INTEGER now;
  if (!SetFilePointerEx(m_file, move, &now, method)) return -1;
  return now.QuadPart;
}

std::int64_t FileContainer::SeekToEnd() { return MoveTo(0, FILE_END); }

std::int64_t FileContainer::SeekToBegin() { return MoveTo(0, FILE_BEGIN); }

bool FileContainer::StartOver() { return MoveTo(0, FILE_BEGIN) == 0 && SetEndOfFile(m_file); }

std::int64_t FileContainer::Seek(std::int64_t position) { return MoveTo(position, FILE_BEGIN); }

std::int64_t FileContainer::GetSize() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(m_file, &size)) return -1;
  return size.QuadPart;
}

void FileContainer::Close() {
  if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
  m_file = INVALID_HANDLE_VALUE;
}

Container* FileContainer::CreateNew() { return new FileContainer(m_path); }
