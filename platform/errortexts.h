#pragma once

#include <string>

namespace platform {

// The description of errno `code` in German, worded as glibc's German translation words it, in
// UTF-8: the Windows C runtime knows only English texts.
std::string systemErrorTextUtf8(int code);

} // namespace platform
