/*
 * Runs real modal dialogs and checks what they return, how the dialog object is tied to its
 * window, and which module supplies the template. A test hands a script to ScriptedDialog, which
 * runs it from OnInitDialog. The script either ends the dialog at once or posts a message that the
 * modal loop handles later. DoModal blocks until the dialog has ended, so the counters and
 * messages recorded on the way are read after it returns.
 */
#include "classlib/dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "classlib/resource_module.h"
#include "classlib/text.h"
#include "test_resources.h"

namespace {

// A dialog that records what reaches it and runs a scripted action in
// OnInitDialog.
class ScriptedDialog : public classlib::Dialog {
 public:
  explicit ScriptedDialog(std::function<void(ScriptedDialog&)> onInit, UINT id = IDD_TEST_DIALOG)
      : Dialog(id), onInit_(std::move(onInit)) {}

  std::vector<UINT> messages;
  int initCalls = 0;
  bool mappedDuringInit = false;
  int okCalls = 0;

  using Dialog::EndDialog;

 protected:
  BOOL OnInitDialog() override {
    ++initCalls;
    mappedDuringInit = classlib::Window::FromHandle(Handle()) == this;
    // Called without a check for an empty function, so a test has to supply a script.
    onInit_(*this);
    return TRUE;
  }
  void OnOK() override {
    ++okCalls;
    Dialog::OnOK();
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Recorded before the base call, because that call can send further messages, which would
    // otherwise be listed ahead of this one.
    messages.push_back(message);
    return Dialog::WindowProc(message, wParam, lParam);
  }

 private:
  std::function<void(ScriptedDialog&)> onInit_;
};

bool Saw(const ScriptedDialog& d, UINT message) {
  for (UINT m : d.messages) {
    if (m == message) return true;
  }
  return false;
}

TEST(Dialog, EndsWithTheResultOfEachWayOut) {
  struct Case {
    const char* name;
    std::function<void(ScriptedDialog&)> action;
    INT_PTR expected;
  };
  // The first three actions post, so they are handled after set-up, once the loop runs. The last
  // ends the dialog inside OnInitDialog, and its 42 must still come back from DoModal.
  const Case cases[] = {
      {"Enter", [](ScriptedDialog& d) { PostMessageW(d.Handle(), WM_COMMAND, IDOK, 0); }, IDOK},
      {"Esc", [](ScriptedDialog& d) { PostMessageW(d.Handle(), WM_COMMAND, IDCANCEL, 0); }, IDCANCEL},
      {"close", [](ScriptedDialog& d) { PostMessageW(d.Handle(), WM_CLOSE, 0, 0); }, IDCANCEL},
      {"ended in set-up", [](ScriptedDialog& d) { d.EndDialog(42); }, 42},
  };
  for (const Case& c : cases) {
    ScriptedDialog dialog(c.action);
    EXPECT_EQ(dialog.DoModal(), c.expected) << c.name;
    EXPECT_EQ(dialog.initCalls, 1) << c.name;
  }
}

TEST(Dialog, IsAttachedFromItsFirstMessageUntilItsLast) {
  // Keeps the handle for the last check, since the object's own handle is null once the window is
  // gone.
  HWND seen = nullptr;
  ScriptedDialog dialog([&seen](ScriptedDialog& d) {
    seen = d.Handle();
    PostMessageW(d.Handle(), WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(dialog.mappedDuringInit);
  EXPECT_EQ(dialog.okCalls, 1);
  ASSERT_FALSE(dialog.messages.empty());
  // Creation messages reach the object too: later windows handle WM_CREATE.
  EXPECT_EQ(dialog.messages.front(), static_cast<UINT>(WM_NCCREATE));
  EXPECT_TRUE(Saw(dialog, WM_CREATE));
  EXPECT_EQ(dialog.messages.back(), static_cast<UINT>(WM_NCDESTROY));
  EXPECT_EQ(dialog.Handle(), nullptr);
  EXPECT_EQ(classlib::Window::FromHandle(seen), nullptr);
}

TEST(Dialog, TemplatesComeFromTheResourceLibraryFirstThenFromTheProgram) {
  ScriptedDialog missing([](ScriptedDialog& d) { d.EndDialog(1); }, IDD_MISSING);
  // The script would end the dialog with 1, so -1 together with zero init calls shows that no
  // dialog was created.
  EXPECT_EQ(missing.DoModal(), -1);
  EXPECT_EQ(missing.initCalls, 0);

  auto captionOf = [](UINT id) {
    std::wstring caption;
    ScriptedDialog dialog(
        [&caption](ScriptedDialog& d) {
          caption = classlib::WindowText(d.Handle());
          d.EndDialog(7);
        },
        id);
    EXPECT_EQ(dialog.DoModal(), 7);
    return caption;
  };
  EXPECT_EQ(classlib::ResourceModule(), GetModuleHandleW(nullptr));
  EXPECT_EQ(captionOf(IDD_TEST_DIALOG), L"program");

  HMODULE library = LoadLibraryW(L"classlib_test_library.dll");
  ASSERT_NE(library, nullptr);
  classlib::SetResourceModule(library);
  // Both modules hold a template under the same ID; the caption tells which one was used.
  EXPECT_EQ(captionOf(IDD_TEST_DIALOG), L"library");
  // Only the program holds this one.
  classlib::SetResourceModule(GetModuleHandleW(L"kernel32.dll"));
  EXPECT_EQ(captionOf(IDD_TEST_DIALOG), L"program");
  // The setting outlives this test, so it is cleared before the library it named is unloaded.
  classlib::SetResourceModule(nullptr);
  FreeLibrary(library);
}

}  // namespace
