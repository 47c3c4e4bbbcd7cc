// Arbitrary bytes through the list reader, the settlement and its tables.
//
// Input: the first byte's lowest bit chooses the list (0 Teilnehmerliste, 1 Sponsorenliste);
// the rest is the file, byte for byte. A refused list must raise platform::AppError positioned
// at the file and a line of it; a list taken must hold only what its checks allow.
#include "platform/errors.h"
#include "sponsoring/lists.h"
#include "sponsoring/settlement.h"

#include <QSet>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Blanks are space and TAB only; other white space is text.
bool hasNonBlank(const QString &text)
{
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t')
            return true;
    }
    return false;
}

// At most 100 characters, a pair of surrogates counting as one.
bool shortText(QStringView text)
{
    return text.toUcs4().size() <= 100;
}

// At most 6 lines of short text; a final line break starts no line.
bool shortAddress(QStringView address)
{
    if (address.endsWith(u'\n'))
        address.chop(1);
    const auto lines = address.split(u'\n');
    return lines.size() <= 6 && std::all_of(lines.begin(), lines.end(), shortText);
}

qint64 physicalLines(QByteArrayView bytes)
{
    // Every encoding the reader knows writes CR and LF as a byte of that value.
    return bytes.count('\n') + bytes.count('\r') + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool sponsors = (data[0] & 1) != 0;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString path = QStringLiteral("liste.csv");
    try {
        sponsoring::ParticipantList participants;
        sponsoring::SponsorList pledges;
        qint64 previous = 0;
        if (sponsors) {
            pledges = sponsoring::ReadSponsorList(bytes, path);
            for (const sponsoring::Pledge &p : pledges.pledges) {
                require(p.number >= 1 && p.number <= 3000);
                require(hasNonBlank(p.sponsor));
                require(shortText(p.sponsor) && shortAddress(p.address));
                require(p.perLap >= 0 && p.perLap <= sponsoring::MaxListAmount);
                require(p.fixed >= 0 && p.fixed <= sponsoring::MaxListAmount);
                require(!p.cap || (*p.cap >= 0 && *p.cap <= sponsoring::MaxListAmount));
                require(p.line > previous);
                previous = p.line;
            }
        } else {
            participants = sponsoring::ReadParticipantList(bytes, path);
            QSet<int> seen;
            for (const sponsoring::Participant &p : participants.participants) {
                require(p.number >= 1 && p.number <= 3000);
                require(!seen.contains(p.number));
                require(shortText(p.name) && shortText(p.firstName) && shortText(p.className));
                seen.insert(p.number);
                require(p.line > previous);
                previous = p.line;
            }
        }
        require(previous <= physicalLines(bytes));
        sponsoring::LapCounts counts;
        counts.recorded[1] = 5;
        counts.counted[1] = 3;
        const sponsoring::Settlement settlement = sponsoring::Settle(participants, pledges, counts);
        const auto files = sponsoring::EncodeSettlementCsv(settlement);
        require(files.size() == 3);
        require(settlement.total().participants == qint64(settlement.participants.size()));
    } catch (const platform::AppError &e) {
        require(e.position().has_value());
        require(e.position()->path == path);
        require(e.position()->line >= 1 && e.position()->line <= physicalLines(bytes));
        require(!e.message().isEmpty());
    }
    return 0;
}
