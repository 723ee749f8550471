// What the test scripts hand to the test programs through the environment.
#pragma once

#include <string>

// The environment variable's value; empty when it is not set or longer than
// 4095 characters.
std::wstring Environment(const wchar_t* name);
