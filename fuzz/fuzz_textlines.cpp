// Arbitrary file bytes through decoding and line cutting.
#include "laps/textlines.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const laps::TextLines lines = laps::SplitTextLines(laps::DecodeLapFileBytes(bytes));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line = lines[i];
        // No line may keep a break or a NUL: either would be a cutting fault.
        if (line.contains(u'\r') || line.contains(u'\n') || line.contains(QChar(u'\0')))
            std::abort();
    }
    return 0;
}
