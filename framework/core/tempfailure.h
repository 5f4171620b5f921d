// The reason every archive writer gives when it cannot make the temporary
// file its new archive is written to: one wording wherever a user meets it.
#pragma once
#include <string>

inline std::string TempFileFailure(const std::string& Dir) { return "Could not make a temporary file in " + Dir; }
