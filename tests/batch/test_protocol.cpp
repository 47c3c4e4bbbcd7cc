#include "batch/batchrun.h"
#include "evaluation/lapvalidation.h"
#include "laps/laptable.h"
#include "output/protocolcsv.h"
#include "platform/collation.h"
#include "platform/errors.h"
#include "platform/regional.h"
#include "tests/support/testevents.h"

#include <QTest>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const platform::Collator &germanCollator()
{
    static const platform::Collator collator("de_DE");
    return collator;
}

struct ProtocolCounts {
    std::map<int, int> lines;
    std::map<int, int> ja;
    QString fault; // what is wrong with the table's shape, empty when nothing
};

// Reads the table back the way a script would: rows after the header, split at ';' (the
// generated texts need no quoting), numbers ascending.
ProtocolCounts readProtocol(const QByteArray &bytes)
{
    ProtocolCounts counts;
    const QByteArray header("\xEF\xBB\xBFNr;Uhrzeit;Station;Abstand;gez\xC3\xA4hlt\r\n");
    if (!bytes.startsWith(header) || !bytes.endsWith("\r\n")) {
        counts.fault = u"header or last line end"_s;
        return counts;
    }
    int previous = 0;
    QList<QByteArray> rows = bytes.mid(header.size()).split('\n');
    rows.removeLast(); // after the last line end
    for (const QByteArray &line : rows) {
        const QList<QByteArray> fields = line.chopped(1).split(';');
        const int number = fields.value(0).toInt();
        if (fields.size() != 5 || !line.endsWith('\r') || number < previous
            || (fields[4] != "ja" && fields[4] != "nein")) {
            counts.fault = QString::fromUtf8(line);
            return counts;
        }
        // The first line of a participant has no gap, every other one has.
        if (fields[3].isEmpty() != (number != previous)) {
            counts.fault = u"gap of "_s + QString::fromUtf8(line);
            return counts;
        }
        previous = number;
        ++counts.lines[number];
        counts.ja[number] += fields[4] == "ja" ? 1 : 0;
    }
    return counts;
}

} // namespace

class TestProtocol : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void jaLinesAreTheSummarysCounts_data();
    void jaLinesAreTheSummarysCounts();
    void invalidTextGivesTheSummarysError();
    void stationsAreTheListingsMarks();
    void stationsWithoutRebuildingTheTexts_data();
    void stationsWithoutRebuildingTheTexts();
};

void TestProtocol::jaLinesAreTheSummarysCounts_data()
{
    QTest::addColumn<quint32>("seed"); // 0: the hand-made participants below
    QTest::addColumn<int>("min");

    for (int min : {1, 60, 180, 600}) {
        QTest::addRow("hand-made, min %d", min) << 0u << min;
        for (quint32 seed : {11u, 12u})
            QTest::addRow("generated %u, min %d", seed, min) << seed << min;
    }
}

void TestProtocol::jaLinesAreTheSummarysCounts()
{
    QFETCH(quint32, seed);
    QFETCH(int, min);

    std::unique_ptr<laps::LapState> state;
    if (seed != 0) {
        state = testsupport::generatedEvent(seed, 400, germanCollator());
    } else {
        state = std::make_unique<laps::LapState>(germanCollator());
        const QList<QStringList> participants{
            {u"9:59:00"_s, u"10:00:00"_s, u"10:30:00"_s},                    // negative gap
            {u"23:59:00"_s, u"00:02:00"_s},                                  // midnight
            {u"10:00:00"_s, u"10:00:00"_s, u"10:00:00"_s},                   // equal times
            {u"10:00:00.5"_s, u"10:03:00.4"_s, u"10:06:00.5"_s, u"11:00"_s}, // milliseconds
            {u"00:00:00"_s, u"00:01:00"_s, u"00:03:00"_s, u"00:13:00"_s},    // exact minima
            {u"10:00:00"_s, u"10:01:00"_s, u"10:03:30"_s},
            {u"kaputt"_s}, // one lap: never read
        };
        for (qsizetype p = 0; p < participants.size(); ++p)
            for (const QString &time : participants[p])
                laps::RecordLap(*state, int(p) * 7 + 1, time, u"A");
        laps::SortAllLaps(*state);
    }
    state->MinLapSeconds = min;

    const ProtocolCounts protocol = readProtocol(batch::BuildLapProtocol(*state, platform::RegionalSettings()));
    QCOMPARE(protocol.fault, QString());
    evaluation::CountValidLaps(*state, platform::RegionalSettings());
    for (int n = 1; n <= laps::MaxParticipants; ++n) {
        const qint32 lapCount = state->ParticipantTable[n].LapCount;
        const auto lines = protocol.lines.find(n);
        QCOMPARE(lines == protocol.lines.end() ? 0 : lines->second, lapCount);
        if (lapCount > 0)
            QCOMPARE(protocol.ja.at(n), state->CountedLaps[n]);
    }
}

void TestProtocol::invalidTextGivesTheSummarysError()
{
    auto state = std::make_unique<laps::LapState>(germanCollator());
    laps::RecordLap(*state, 1, u"kaputt", u"A"); // one lap: never read
    for (const char16_t *time : {u"10:00:00", u"24:00:00", u"25:00:00"})
        laps::RecordLap(*state, 2, QStringView(time), u"A");
    QString message;
    try {
        batch::BuildLapProtocol(*state, platform::RegionalSettings());
    } catch (const platform::ConversionError &error) {
        message = error.message();
    }
    QCOMPARE(message, u"''24:00:00'' ist keine gültige Zeitangabe"_s);
}

void TestProtocol::stationsAreTheListingsMarks()
{
    // As lap lines give them: with a mark the time field is always 8 characters long.
    auto state = std::make_unique<laps::LapState>(germanCollator());
    laps::RecordLap(*state, 1, u"10:00:00", u"B");
    laps::RecordLap(*state, 1, u"10:00:00", u"A");
    laps::RecordLap(*state, 1, u"10:05:00", u""); // a line without a mark
    laps::RecordLap(*state, 2, u"9:59:00 ", u"C");
    laps::RecordLap(*state, 2, u"10:00:00", u"-");
    laps::SortAllLaps(*state);
    // The listing's entries: 0001 10:00:00_A 10:00:00_B 10:05:00_ / 0002 10:00:00_- 9:59:00 _C.
    QCOMPARE(batch::BuildLapProtocol(*state, platform::RegionalSettings()),
             QByteArray("\xEF\xBB\xBFNr;Uhrzeit;Station;Abstand;gez\xC3\xA4hlt\r\n"
                        "1;10:00:00;A;;ja\r\n"
                        "1;10:00:00;B;0;nein\r\n"
                        "1;10:05:00;;300;ja\r\n"
                        "2;10:00:00;'-;;ja\r\n"
                        "2;9:59:00 ;C;-60;nein\r\n"));
}

void TestProtocol::stationsWithoutRebuildingTheTexts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("German collation: packed texts") << u"de_DE"_s;
    QTest::newRow("root collation") << u"root"_s;
}

void TestProtocol::stationsWithoutRebuildingTheTexts()
{
    // Every mark a line can hold, after time fields of every length: the protocol's station of
    // each entry is what the rebuilt marked text says, packed or pooled, upper or lower case.
    QFETCH(QString, locale);
    const platform::Collator collator(locale.toLatin1().constData());
    auto state = std::make_unique<laps::LapState>(collator);
    QList<QString> marks{QString(), u" "_s, u"\u00C4"_s, u"\u00E4"_s, u"\u20AC"_s};
    for (char16_t c = 0x21; c < 0x7F; ++c)
        marks.append(QString(QChar(c)));
    const QStringList times{u"10:00:00"_s, u"9:59:00 "_s, u"10:0"_s, QString(), u"1_:00:00"_s, u"10:00:0a"_s};
    int n = 1;
    for (const QString &time : times)
        for (const QString &mark : marks)
            laps::RecordLap(*state, n++, time, mark);
    laps::SortAllLaps(*state);
    int packed = 0;
    for (int p = 1; p < n; ++p) {
        const laps::LapEntry entry = state->ParticipantTable[p].MarkedLapTimes.front();
        packed += laps::LapTextStore::isPacked(entry) ? 1 : 0;
        const laps::LapText text = state->text(entry);
        const std::optional<QChar> station = state->texts().lastCharacter(entry, output::MarkedTextWithStation);
        QCOMPARE(station ? QString(*station) : QString(), output::StationOf(text.view()).toString());
        // Only a time field of 8 characters leaves room for a mark.
        QCOMPARE(station.has_value(), text.size() == 10);
    }
    if (locale == u"de_DE")
        QVERIFY(packed > 100);
}

QTEST_GUILESS_MAIN(TestProtocol)
#include "test_protocol.moc"
