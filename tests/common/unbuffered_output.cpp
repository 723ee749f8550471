// A test program's lines reach CTest as they are written. Into a pipe, as
// under CTest, the C runtime holds stdout in a buffer until the program
// ends normally, so a program that crashes or is ended from outside would
// lose every line it wrote; its stdout is therefore unbuffered (this C
// runtime has no line buffering). Compiled into every program that links
// GoogleTest's main; its initialiser runs before main.
#include <cstdio>

namespace {

const bool kStdoutUnbuffered = std::setvbuf(stdout, nullptr, _IONBF, 0) == 0;

}  // namespace
