// Names in the OEM code page as they really are, for the system's wide file
// calls: OemToAnsi finds the nearest ANSI character, which loses what the
// ANSI code page lacks.
#pragma once
#include <string>

// OEM to UTF-8: Windows the system's OEM code page; natively 437.
std::string OemToUtf8(const std::string& S);
