#include "markup.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <initializer_list>
#include <string>

#include "file_bytes.h"
#include "temp_dir.h"

namespace {

const std::wstring kMissing = L"<missing>";

// Walks down from the top level: finds each name in turn, stepping into every
// element but the last, which becomes the current element.
bool FindPath(MarkupReader& doc, std::initializer_list<const wchar_t*> path) {
  doc.ResetPos();
  std::size_t depth = 0;
  for (const wchar_t* name : path) {
    if (depth++ != 0 && !doc.IntoElem()) return false;
    if (!doc.FindElem(name)) return false;
  }
  return true;
}

std::wstring TextAt(MarkupReader& doc, std::initializer_list<const wchar_t*> path) {
  return FindPath(doc, path) ? doc.GetData() : kMissing;
}

std::wstring Ansi(const std::string& bytes) {
  std::wstring text(bytes.size(), L'\0');
  text.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                                                           &text[0], static_cast<int>(text.size()))));
  return text;
}

std::string Utf16Le(const std::wstring& text) {
  std::string bytes = "\xFF\xFE";
  bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  return bytes;
}

struct DocumentCase {
  const char* what;
  std::string bytes;
  MarkupEncoding encoding;
  bool wellFormed;
  std::initializer_list<const wchar_t*> path;
  std::wstring text;  // kMissing when the path is not found
};

TEST(MarkupReader, EncodingsEntitiesAndFaults) {
  // Not UTF-8 (0xC4 opens a pair that 0xE3 cannot close), and whole
  // characters in the ANSI code pages of both kinds of machine: "你好" in
  // 936, the players' code page, and four letters in 1252. A lone lead byte
  // of 936 would swallow the "<" after it there.
  const std::string ansiName = "\xC4\xE3\xBA\xC3";
  // Valid UTF-8 (U+01F0) and a whole character in both code pages as well:
  // "前" in 936, two letters in 1252.
  const std::string utf8AndAnsi = "\xC7\xB0";
  const DocumentCase cases[] = {
      {"UTF-8 with BOM", "\xEF\xBB\xBF<a><b>\xE5\x8C\xBA</b></a>", MarkupEncoding::kUtf8, true, {L"a", L"b"},
       L"\x533A"},
      {"UTF-8 without BOM", "<?xml version=\"1.0\"?>\r\n<a><b>\xE5\x8C\xBA</b></a>", MarkupEncoding::kUtf8, true,
       {L"a", L"b"}, L"\x533A"},
      {"UTF-8 declared", "<?xml version='1.0' encoding='UTF-8'?><a>\xE5\x8C\xBA</a>", MarkupEncoding::kUtf8, true,
       {L"a"}, L"\x533A"},
      {"UTF-16 LE with BOM", Utf16Le(L"<a><b>\x533A\xD83D\xDE00</b></a>"), MarkupEncoding::kUtf16Le, true,
       {L"a", L"b"}, L"\x533A\xD83D\xDE00"},
      {"UTF-16 LE odd last byte", Utf16Le(L"<a>x</a>") + "\x20", MarkupEncoding::kUtf16Le, true, {L"a"}, L"x"},
      {"invalid UTF-8 is ANSI", "<a>" + ansiName + "</a>", MarkupEncoding::kAnsi, true, {L"a"}, Ansi(ansiName)},
      {"declared code page is ANSI", "<?xml version=\"1.0\" encoding=\"gb2312\"?><a>" + utf8AndAnsi + "</a>",
       MarkupEncoding::kAnsi, true, {L"a"}, Ansi(utf8AndAnsi)},
      {"entities", "<a>&lt;&amp;&gt;&quot;&apos;&#x533A;&#21306;</a>", MarkupEncoding::kUtf8, true, {L"a"},
       L"<&>\"'\x533A\x533A"},
      {"CDATA and text joined", "<a>x<![CDATA[<y>]]>z</a>", MarkupEncoding::kUtf8, true, {L"a"}, L"x<y>z"},
      {"element with children has no text", "<a>x<b>y</b></a>", MarkupEncoding::kUtf8, true, {L"a"}, L""},
      {"comments skipped", "<!-- c --><a><!-- c -->v</a>", MarkupEncoding::kUtf8, true, {L"a"}, L"v"},
      {"names are case sensitive", "<A>v</A>", MarkupEncoding::kUtf8, true, {L"a"}, kMissing},
      {"truncated keeps what came before", "<a><b>x</b><c>y", MarkupEncoding::kUtf8, false, {L"a", L"b"}, L"x"},
      {"mismatched end", "<a><b>x</c></a>", MarkupEncoding::kUtf8, false, {L"a", L"c"}, kMissing},
      {"not XML", "hashfilehash=ABC", MarkupEncoding::kUtf8, false, {L"hashfilehash"}, kMissing},
      {"empty", "", MarkupEncoding::kUtf8, false, {L"a"}, kMissing},
      {"unknown entity", "<a>&nosuch;</a>", MarkupEncoding::kUtf8, true, {L"a"}, L"&nosuch;"},
      {"zero byte after the document", std::string("<a>x</a>\0<b>y</b>", 17), MarkupEncoding::kUtf8, true,
       {L"b"}, kMissing},
      {"zero byte inside an element", std::string("<a><b>x</b>\0</a>", 16), MarkupEncoding::kUtf8, false,
       {L"a", L"b"}, L"x"},
      {"zero character in UTF-16", Utf16Le(std::wstring(L"<a>x</a>\0<b>y</b>", 17)), MarkupEncoding::kUtf16Le,
       true, {L"b"}, kMissing},
  };
  for (const DocumentCase& c : cases) {
    SCOPED_TRACE(c.what);
    MarkupReader doc;
    EXPECT_EQ(c.wellFormed, doc.SetDocBytes(c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(c.encoding, doc.encoding());
    EXPECT_EQ(c.text, TextAt(doc, c.path));
  }
}

TEST(MarkupReader, SearchContinuesAfterTheElementFoundLast) {
  MarkupReader doc;
  ASSERT_TRUE(doc.SetDoc(L"<r><x>1</x><y>2</y><x>3</x><z>4</z><x>5</x></r>"));
  ASSERT_TRUE(doc.FindElem(L"r"));
  ASSERT_TRUE(doc.IntoElem());
  ASSERT_TRUE(doc.FindElem(L"x"));
  EXPECT_EQ(L"1", doc.GetData());
  ASSERT_TRUE(doc.FindElem(L"z"));  // skips y and the second x
  EXPECT_EQ(L"4", doc.GetData());
  ASSERT_TRUE(doc.FindElem(L"x"));
  EXPECT_EQ(L"5", doc.GetData());
  // A failed search leaves the position where it was.
  EXPECT_FALSE(doc.FindElem(L"y"));
  EXPECT_EQ(L"5", doc.GetData());
  EXPECT_FALSE(doc.FindElem(L"x"));
  // Stepping out makes the enclosing element current again.
  ASSERT_TRUE(doc.OutOfElem());
  EXPECT_EQ(L"", doc.GetData());
  EXPECT_FALSE(doc.OutOfElem());
  EXPECT_FALSE(doc.FindElem(L"r"));
  doc.ResetPos();
  EXPECT_TRUE(doc.FindElem(L"r"));
  // Any element when no name is given.
  ASSERT_TRUE(doc.IntoElem());
  ASSERT_TRUE(doc.FindElem());
  ASSERT_TRUE(doc.FindElem());
  EXPECT_EQ(L"2", doc.GetData());
}

TEST(MarkupReader, NestedRepeatedElementsAndAttributes) {
  MarkupReader doc;
  ASSERT_TRUE(doc.SetDoc(
      L"<z id='1' name=\"a&amp;b\"><s id=\"7\"><v>p</v></s><s id=' 8 '><v>q</v></s></z><z id=\"2\"/>"));
  EXPECT_FALSE(doc.IntoElem());  // no current element yet
  EXPECT_EQ(L"", doc.GetAttrib(L"id"));
  ASSERT_TRUE(doc.FindElem(L"z"));
  EXPECT_EQ(L"1", doc.GetAttrib(L"id"));
  EXPECT_EQ(L"a&b", doc.GetAttrib(L"name"));
  EXPECT_EQ(L"", doc.GetAttrib(L"missing"));
  ASSERT_TRUE(doc.IntoElem());
  std::wstring seen;
  while (doc.FindElem(L"s")) {
    seen += doc.GetAttrib(L"id") + L":";
    ASSERT_TRUE(doc.IntoElem());
    ASSERT_TRUE(doc.FindElem(L"v"));
    seen += doc.GetData() + L";";
    ASSERT_TRUE(doc.OutOfElem());
  }
  EXPECT_EQ(L"7:p; 8 :q;", seen);
  ASSERT_TRUE(doc.OutOfElem());
  ASSERT_TRUE(doc.FindElem(L"z"));
  EXPECT_EQ(L"2", doc.GetAttrib(L"id"));
  EXPECT_TRUE(doc.IntoElem());
  EXPECT_FALSE(doc.FindElem());
}

TEST(MarkupReader, TopLevelElementsOfTheVersionAndDigestFiles) {
  MarkupReader doc;
  // Several elements at the top level, found in order.
  EXPECT_TRUE(doc.SetDoc(L"<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<note>x</note>"
                         L"<lastversionnum>v12</lastversionnum><lastresversionnum>r2</lastresversionnum>"
                         L"<hashfilehash>abc</hashfilehash>"));
  ASSERT_TRUE(doc.FindElem(L"lastversionnum"));
  EXPECT_EQ(L"v12", doc.GetData());
  ASSERT_TRUE(doc.FindElem(L"lastresversionnum"));
  EXPECT_EQ(L"r2", doc.GetData());
  ASSERT_TRUE(doc.FindElem(L"hashfilehash"));
  EXPECT_EQ(L"abc", doc.GetData());

  // An element before the one searched last is not found again.
  doc.SetDoc(L"<hashfilehash>h</hashfilehash><lastversionnum>v</lastversionnum>");
  EXPECT_TRUE(doc.FindElem(L"lastversionnum"));
  EXPECT_FALSE(doc.FindElem(L"hashfilehash"));

  // Wrapped in a root element, nothing stands at the top level.
  doc.SetDoc(L"<root><lastversionnum>v</lastversionnum></root>");
  EXPECT_FALSE(doc.FindElem(L"lastversionnum"));

  // The text ends at its first zero character.
  const wchar_t withZero[] = L"<sha1>0123</sha1>\0<sha1>junk</sha1>";
  EXPECT_TRUE(doc.SetDoc(withZero));
  ASSERT_TRUE(doc.FindElem(L"sha1"));
  EXPECT_EQ(L"0123", doc.GetData());
  EXPECT_FALSE(doc.FindElem(L"sha1"));
}

TEST(MarkupReader, LoadsFiles) {
  TempDir dir(L"markup");
  MarkupReader doc;
  EXPECT_FALSE(doc.Load(dir / L"missing.xml"));
  EXPECT_FALSE(doc.FindElem());

  ASSERT_TRUE(WriteFileBytes(dir / L"z.xml", Utf16Le(L"<a n='\x533A'>v</a>")));
  ASSERT_TRUE(doc.Load(dir / L"z.xml"));
  ASSERT_TRUE(doc.FindElem(L"a"));
  EXPECT_EQ(L"\x533A", doc.GetAttrib(L"n"));

  // A new document replaces the old one and its position.
  EXPECT_FALSE(doc.Load(dir / L"missing.xml"));
  EXPECT_FALSE(doc.FindElem(L"a"));
}

// Windows refuses to start a program whose manifest is not well formed.
TEST(MarkupReader, LauncherManifestAsksForAdministratorAndCommonControls6) {
  MarkupReader doc;
  ASSERT_TRUE(doc.Load(L"support_test_data\\Brevanix.manifest")) << doc.parseResult().description();
  ASSERT_TRUE(FindPath(doc, {L"assembly", L"trustInfo", L"security", L"requestedPrivileges",
                             L"requestedExecutionLevel"}));
  EXPECT_EQ(L"requireAdministrator", doc.GetAttrib(L"level"));
  EXPECT_EQ(L"false", doc.GetAttrib(L"uiAccess"));
  ASSERT_TRUE(FindPath(doc, {L"assembly", L"dependency", L"dependentAssembly", L"assemblyIdentity"}));
  EXPECT_EQ(L"Microsoft.Windows.Common-Controls", doc.GetAttrib(L"name"));
  EXPECT_EQ(L"6.0.0.0", doc.GetAttrib(L"version"));
  EXPECT_EQ(L"6595b64144ccf1df", doc.GetAttrib(L"publicKeyToken"));
}

}  // namespace
