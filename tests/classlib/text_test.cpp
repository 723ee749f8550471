/*
 * Checks formatting, reading window texts and loading string resources, with inputs long enough to
 * outgrow a small fixed buffer. The resource test changes a setting shared by the whole program
 * and puts it back before it ends.
 */
#include "classlib/text.h"

#include <gtest/gtest.h>

#include "classlib/resource_module.h"
#include "test_resources.h"

namespace {

TEST(FormatText, FollowsTheC99RulesForWideAndNarrowStrings) {
  // In this wide format %s takes a narrow string, as in C99, and %ls a wide one; Microsoft's own
  // wide functions read %s as wide by default.
  EXPECT_EQ(classlib::FormatText(L"%ls|%s|%hs|%d|%u", L"维护中", "narrow", "short", -3, 7u),
            L"维护中|narrow|short|-3|7");
  EXPECT_EQ(classlib::FormatText(L"%d ms", 65535), L"65535 ms");
  EXPECT_EQ(classlib::FormatText(L"plain"), L"plain");
  EXPECT_EQ(classlib::FormatText(L""), L"");
  // Longer than the first buffer: the whole text, not a cut one.
  std::wstring longText(1000, L'x');
  EXPECT_EQ(classlib::FormatText(L"<%ls>", longText.c_str()), L"<" + longText + L">");
}

TEST(WindowText, ReadsTextsOfAnyLength) {
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(classlib::WindowText(window), L"");
  std::wstring text(700, L'字');
  SetWindowTextW(window, text.c_str());
  EXPECT_EQ(classlib::WindowText(window), text);
  DestroyWindow(window);
}

TEST(LoadText, TriesTheResourceLibraryFirstThenTheProgram) {
  EXPECT_EQ(classlib::LoadText(IDS_IN_BOTH), L"from the program");
  HMODULE library = LoadLibraryW(L"classlib_test_library.dll");
  ASSERT_NE(library, nullptr);
  classlib::SetResourceModule(library);
  EXPECT_EQ(classlib::LoadText(IDS_IN_BOTH), L"from the library");
  EXPECT_EQ(classlib::LoadText(IDS_ONLY_IN_PROGRAM), L"only the program");
  // An id found in neither module gives an empty text.
  EXPECT_EQ(classlib::LoadText(4000), L"");
  // The setting must be cleared before FreeLibrary, or later lookups would use an unloaded module.
  classlib::SetResourceModule(nullptr);
  FreeLibrary(library);
}

}  // namespace
