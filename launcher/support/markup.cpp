/*
 * Decodes a document's bytes to wide text, has pugixml parse that text in place and walks the tree
 * with a two-part cursor. SetDoc, SetDocBytes and Load replace text_ and end in Parse, which also
 * resets the cursor. level_ is the node whose children are searched and current_ the element last
 * found there; FindElem advances current_, IntoElem and OutOfElem move both by one depth, and
 * GetData and GetAttrib read from current_.
 */
#include "markup.h"

#include <windows.h>

#include <cstring>
#include <cwchar>

namespace {

// Lower-case ASCII copy, for matching names in the XML declaration.
std::string AsciiLower(const char* begin, const char* end) {
  std::string out(begin, end);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The encoding named by a leading "<?xml ... encoding='...' ?>", lower case;
// empty when the text has no declaration or the declaration names none.
std::string DeclaredEncoding(const char* bytes, std::size_t size) {
  static const char kStart[] = "<?xml";
  if (size < sizeof(kStart) - 1 || std::memcmp(bytes, kStart, sizeof(kStart) - 1) != 0) return {};
  const char* end = bytes + size;
  // Ending at the first "?>" keeps an "encoding" in the document's body from being taken for the
  // declared one.
  for (const char* p = bytes; p + 1 < end; ++p) {
    if (p[0] == '?' && p[1] == '>') {
      end = p;
      break;
    }
  }
  std::string declaration = AsciiLower(bytes, end);
  std::size_t at = declaration.find("encoding");
  if (at == std::string::npos) return {};
  at = declaration.find_first_of("\"'", at);
  if (at == std::string::npos) return {};
  // The closing quote must match the opening one. In <?xml encoding="UTF-8"?> the quotes are at 15
  // and 21, so the 5 characters from 16 are returned, already in lower case.
  std::size_t close = declaration.find(declaration[at], at + 1);
  if (close == std::string::npos) return {};
  return declaration.substr(at + 1, close - at - 1);
}

// Decodes `size` bytes in `codePage`; false when `flags` asks for strict
// decoding and the bytes are invalid.
bool DecodeCodePage(std::uint32_t codePage, std::uint32_t flags, const char* bytes, std::size_t size,
                    std::wstring* text) {
  text->clear();
  if (size == 0) return true;
  // The API takes the length as an int, so larger input is refused before the cast.
  if (size > 0x7FFFFFFF) return false;
  const int length = static_cast<int>(size);
  int wide = MultiByteToWideChar(codePage, flags, bytes, length, nullptr, 0);
  if (wide <= 0) return false;
  text->resize(static_cast<std::size_t>(wide));
  return MultiByteToWideChar(codePage, flags, bytes, length, &(*text)[0], wide) == wide;
}

}  // namespace

MarkupEncoding DecodeMarkupBytes(const void* data, std::size_t size, std::wstring* text) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  text->clear();
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    // An odd last byte is dropped: 7 bytes give (7 - 2) / 2 = 2 units.
    const std::size_t units = (size - 2) / 2;
    text->resize(units);
    if (units != 0) std::memcpy(&(*text)[0], bytes + 2, units * 2);
    std::size_t zero = text->find(L'\0');
    if (zero != std::wstring::npos) text->resize(zero);
    return MarkupEncoding::kUtf16Le;
  }
  if (DecodeUtf8MarkedBytes(bytes, size, text)) return MarkupEncoding::kUtf8;
  const char* narrow = reinterpret_cast<const char*>(bytes);
  // Cut before the strict decoding, so bytes after the zero cannot make it fail.
  if (const void* zero = std::memchr(narrow, 0, size)) {
    size = static_cast<std::size_t>(static_cast<const char*>(zero) - narrow);
  }
  const std::string declared = DeclaredEncoding(narrow, size);
  // Any other declared name, such as "gbk", skips UTF-8 and is read in the system code page, not
  // in the one it names.
  if ((declared.empty() || declared == "utf-8" || declared == "utf8") &&
      DecodeCodePage(CP_UTF8, MB_ERR_INVALID_CHARS, narrow, size, text)) {
    return MarkupEncoding::kUtf8;
  }
  DecodeCodePage(CP_ACP, 0, narrow, size, text);
  return MarkupEncoding::kAnsi;
}

bool DecodeUtf8MarkedBytes(const void* data, std::size_t size, std::wstring* text) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (size < 3 || bytes[0] != 0xEF || bytes[1] != 0xBB || bytes[2] != 0xBF) return false;
  const char* body = reinterpret_cast<const char*>(bytes) + 3;
  std::size_t length = size - 3;
  if (const void* zero = std::memchr(body, 0, length)) {
    length = static_cast<std::size_t>(static_cast<const char*>(zero) - body);
  }
  // A damaged sequence after a UTF-8 mark becomes U+FFFD rather than
  // switching the whole text to another code page.
  DecodeCodePage(CP_UTF8, 0, body, length, text);
  return true;
}

MarkupReader::MarkupReader() { ResetPos(); }

bool MarkupReader::SetDoc(const wchar_t* text) {
  text_.assign(text != nullptr ? text : L"");
  encoding_ = MarkupEncoding::kUtf16Le;
  return Parse();
}

bool MarkupReader::SetDocBytes(const void* bytes, std::size_t size) {
  encoding_ = DecodeMarkupBytes(bytes, size, &text_);
  return Parse();
}

bool MarkupReader::Load(const std::wstring& path) {
  std::string bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool read = file != INVALID_HANDLE_VALUE;
  if (read) {
    LARGE_INTEGER size{};
    read = GetFileSizeEx(file, &size) && size.QuadPart < 0x7FFFFFFF;
    if (read) {
      bytes.resize(static_cast<std::size_t>(size.QuadPart));
      DWORD got = 0;
      // An empty file counts as read, and Parse then reports false for it; a short read counts as
      // a failure.
      read = bytes.empty() || (ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr) &&
                               got == bytes.size());
    }
    CloseHandle(file);
  }
  if (!read) {
    // Drops the previous document, so a failed load leaves no old elements to find.
    SetDoc(L"");
    return false;
  }
  return SetDocBytes(bytes.data(), bytes.size());
}

bool MarkupReader::Parse() {
  ResetPos();
  if (text_.empty()) {
    document_.reset();
    // Gives result_ an account of this empty load instead of the previous one.
    result_ = document_.load_string(L"");
    return false;
  }
  // In place: the tree points into text_, which lives as long as the document.
  result_ = document_.load_buffer_inplace(&text_[0], text_.size() * sizeof(wchar_t), pugi::parse_default,
                                          pugi::encoding_wchar);
  return static_cast<bool>(result_);
}

void MarkupReader::ResetPos() {
  level_ = document_;
  current_ = pugi::xml_node();
}

bool MarkupReader::FindElem(const wchar_t* name) {
  // The search starts after the current element, so repeating a call with the same name steps
  // through the matches; reaching an earlier sibling takes ResetPos first.
  pugi::xml_node node = current_ ? current_.next_sibling() : level_.first_child();
  for (; node; node = node.next_sibling()) {
    if (node.type() == pugi::node_element && (name == nullptr || std::wcscmp(node.name(), name) == 0)) {
      current_ = node;
      return true;
    }
  }
  return false;
}

bool MarkupReader::IntoElem() {
  if (!current_) return false;
  level_ = current_;
  current_ = pugi::xml_node();
  return true;
}

bool MarkupReader::OutOfElem() {
  // At the top, level_ is the document node, which is not an element.
  if (level_.type() != pugi::node_element) return false;
  // The element just left becomes current, so the next FindElem goes on with its following
  // siblings.
  current_ = level_;
  level_ = level_.parent();
  return true;
}

std::wstring MarkupReader::GetData() const {
  std::wstring data;
  if (!current_) return data;
  for (pugi::xml_node child = current_.first_child(); child; child = child.next_sibling()) {
    switch (child.type()) {
      case pugi::node_pcdata:
      case pugi::node_cdata:
        data += child.value();
        break;
      case pugi::node_element:
        // One child element discards the text gathered so far: a<![CDATA[b]]>c gives "abc", but
        // a<b/> gives an empty string.
        return std::wstring();
      default:
        break;
    }
  }
  return data;
}

std::wstring MarkupReader::GetAttrib(const wchar_t* name) const {
  if (!current_ || name == nullptr) return std::wstring();
  // pugixml returns an empty value for a missing attribute, so callers cannot tell it from an
  // empty one.
  return current_.attribute(name).value();
}
