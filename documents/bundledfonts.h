#pragma once

namespace documents {

// Makes the fonts in the folder "fonts" beside the program known to Qt, once per process. A
// program installed with its own fonts (on Windows, where Liberation is no system font) then
// renders exactly as where the system has them; without the folder nothing changes.
void UseBundledFonts();

} // namespace documents
