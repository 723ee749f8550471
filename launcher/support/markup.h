// Reading XML documents the way the launcher's readers walk them: a position
// that moves from element to element among siblings, steps into an element and
// back out, and reads an element's text and attributes.
//
//     MarkupReader doc;
//     doc.Load(path);
//     if (doc.FindElem(L"ServerSection") && doc.IntoElem()) ...
//
// The parsing itself is pugixml's. A document that is not well formed keeps
// what was parsed before the fault, so a reader still finds the elements that
// precede it; the load reports the fault.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

// The encoding that a document's bytes were read in.
enum class MarkupEncoding : std::int32_t {
  kUtf8,     // UTF-8 byte order mark, or valid UTF-8 without a mark
  kUtf16Le,  // UTF-16 little-endian byte order mark
  kAnsi,     // anything else: the system ANSI code page
};

class MarkupReader {
 public:
  MarkupReader();
  MarkupReader(const MarkupReader&) = delete;
  MarkupReader& operator=(const MarkupReader&) = delete;

  // Replaces the document with the text up to its first zero character. True
  // when it is well formed and has at least one element; otherwise what came
  // before the fault stays readable. The position starts at the top level.
  bool SetDoc(const wchar_t* text);
  bool SetDoc(const std::wstring& text) { return SetDoc(text.c_str()); }
  // Replaces the document with bytes whose encoding is detected: a UTF-8 or a
  // UTF-16 LE byte order mark; without a mark, UTF-8 when the XML declaration
  // names UTF-8 or names nothing and the bytes are valid UTF-8; otherwise the
  // system ANSI code page. The text ends at its first zero character.
  bool SetDocBytes(const void* bytes, std::size_t size);
  // SetDocBytes on a whole file; false (and an empty document) when the file
  // cannot be read.
  bool Load(const std::wstring& path);

  // Back to the top level, before its first element.
  void ResetPos();
  // Finds the next element named `name` (any element when null) among the
  // current element's following siblings, or from the first child of the
  // enclosing element when there is no current element yet. Found: it becomes
  // the current element. Not found: false, and the position stays unchanged.
  bool FindElem(const wchar_t* name = nullptr);
  // Steps into the current element: its children become the searched level,
  // with no current element. False when there is no current element.
  bool IntoElem();
  // Steps back out: the enclosing element becomes the current element again.
  // False at the top level.
  bool OutOfElem();

  // The current element's text (its text and CDATA pieces joined) when it has
  // no child elements; otherwise, or without a current element, empty.
  std::wstring GetData() const;
  // The named attribute of the current element; empty when absent.
  std::wstring GetAttrib(const wchar_t* name) const;

  // What the last load read the bytes as.
  MarkupEncoding encoding() const { return encoding_; }
  // pugixml's account of the last load.
  const pugi::xml_parse_result& parseResult() const { return result_; }

 private:
  bool Parse();

  std::wstring text_;  // the parsed document points into this buffer
  pugi::xml_document document_;
  pugi::xml_parse_result result_;
  pugi::xml_node level_;    // element whose children are searched
  pugi::xml_node current_;  // current element on that level, or none
  MarkupEncoding encoding_ = MarkupEncoding::kUtf8;
};

// The encoding detection of MarkupReader::SetDocBytes, and the decoding of the
// bytes (after any byte order mark) into `text`, cut at the first zero.
MarkupEncoding DecodeMarkupBytes(const void* bytes, std::size_t size, std::wstring* text);

// Bytes that begin with a UTF-8 byte order mark, as DecodeMarkupBytes reads
// them: the bytes after the mark, up to the first zero, decoded as UTF-8 into
// `text`. False, with `text` untouched, when there is no mark. No text in an
// ANSI code page begins with the mark; read as such, its last byte would take
// the character after it along.
bool DecodeUtf8MarkedBytes(const void* bytes, std::size_t size, std::wstring* text);
