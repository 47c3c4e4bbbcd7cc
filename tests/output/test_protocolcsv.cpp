/*
 * Checks the text a lap protocol is exported as: the gap in seconds, whole CSV rows and the
 * station taken from a marked lap line. Each test comes as a pair: the slot ending in _data fills
 * a table, and Qt Test runs the slot of the same name once per row of it. A fresh writer is built
 * for each row and its full bytes are compared, byte-order mark and header included, so nothing
 * carries over from one row to the next.
 */
#include "output/protocolcsv.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestProtocolCsv : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void gapSeconds_data();
    void gapSeconds();
    void rows_data();
    void rows();
    void stationOfMarkedText_data();
    void stationOfMarkedText();
};

void TestProtocolCsv::gapSeconds_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("text");

    QTest::newRow("whole seconds") << 205'000 << u"205"_s;
    QTest::newRow("negative whole seconds") << -60'000 << u"-60"_s;
    QTest::newRow("half second") << 179'500 << u"179,5"_s;
    QTest::newRow("milliseconds only") << 125 << u"0,125"_s;
    // Dividing -500 by 1000 in whole numbers gives 0, which has no sign, so the minus has to come
    // from the value itself and not from its whole seconds.
    QTest::newRow("negative below a second") << -500 << u"-0,5"_s;
    QTest::newRow("no gap") << 0 << u"0"_s;
    QTest::newRow("one millisecond") << 1 << u"0,001"_s;
    QTest::newRow("inner zero kept") << 1'010 << u"1,01"_s;
    QTest::newRow("negative millisecond") << -1 << u"-0,001"_s;
    QTest::newRow("almost a day") << 86'399'999 << u"86399,999"_s;
    QTest::newRow("almost minus a day") << -86'399'999 << u"-86399,999"_s;
}

void TestProtocolCsv::gapSeconds()
{
    QFETCH(int, ms);
    QFETCH(QString, text);
    QCOMPARE(output::FormatGapSeconds(ms), text);
}

void TestProtocolCsv::rows_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("station");
    QTest::addColumn<int>("gap"); // below 0 with "none": no gap
    // Kept apart from the number because a missing gap and a gap of 0 differ in the file: the
    // first leaves the field empty, the second writes "0".
    QTest::addColumn<bool>("none");
    QTest::addColumn<bool>("counted");
    QTest::addColumn<QByteArray>("row");

    QTest::newRow("first entry") << 7 << u"10:00:00"_s << u"A"_s << 0 << true << true
                                 << QByteArray("7;10:00:00;A;;ja\r\n");
    QTest::newRow("not counted") << 3000 << u"9:59:00 "_s << u"B"_s << -60'000 << false << false
                                 << QByteArray("3000;9:59:00 ;B;-60;nein\r\n");
    QTest::newRow("no station") << 5 << u"10:06:00"_s << QString() << 180'000 << false << false
                                << QByteArray("5;10:06:00;;180;nein\r\n");
    QTest::newRow("blank station") << 5 << u"10:06:00"_s << u" "_s << 0 << true << true
                                   << QByteArray("5;10:06:00; ;;ja\r\n");
    QTest::newRow("semicolon and quote") << 12 << u"1\"2;3"_s << u"A"_s << 0 << true << true
                                         << QByteArray("12;\"1\"\"2;3\";A;;ja\r\n");
    QTest::newRow("station is a separator")
        << 12 << u"10:00:00"_s << u";"_s << 0 << true << true << QByteArray("12;10:00:00;\";\";;ja\r\n");
    QTest::newRow("line break") << 1 << u"1\r2"_s << u"A"_s << 500 << false << true
                                << QByteArray("1;\"1\r2\";A;0,5;ja\r\n");
    QTest::newRow("umlaut") << 1 << u"10:00 nachm\u00E4"_s << u"\u00C4"_s << 1 << false << false
                            << QByteArray("1;10:00 nachm\xC3\xA4;\xC3\x84;0,001;nein\r\n");
    // Half a surrogate pair has no UTF-8 form and comes out as U+FFFD, the bytes EF BF BD. The
    // literal below is split after them because "\xBD1" would be read as one longer hex escape.
    QTest::newRow("lone surrogate") << 1 << QString(QChar(0xD800)) + u"1:00"_s << u"A"_s << 0 << false << false
                                    << QByteArray("1;\xEF\xBF\xBD"
                                                  "1:00;A;0;nein\r\n");
    QTest::newRow("tab") << 2 << u"1:00\t"_s << u"A"_s << 0 << true << true << QByteArray("2;1:00\t;A;;ja\r\n");
    // Text fields a spreadsheet would run as a formula stay text; numbers are never touched.
    QTest::newRow("time starts with minus")
        << 4 << u"-1:00:00"_s << u"A"_s << -1'000 << false << false << QByteArray("4;'-1:00:00;A;-1;nein\r\n");
    QTest::newRow("time starts with equals")
        << 4 << u"=1+1"_s << u"A"_s << 0 << true << true << QByteArray("4;'=1+1;A;;ja\r\n");
    QTest::newRow("time starts with tab")
        << 4 << u"\t1:00"_s << u"A"_s << 0 << true << true << QByteArray("4;'\t1:00;A;;ja\r\n");
    // Both rules meet here: the apostrophe goes in front of the text first, then the carriage
    // return makes the field quoted, so the apostrophe stands inside the quotes.
    QTest::newRow("time starts with CR") << 4 << u"\r1:00"_s << u"A"_s << 0 << true << true
                                         << QByteArray("4;\"'\r1:00\";A;;ja\r\n");
    QTest::newRow("plus station") << 4 << u"10:00:00"_s << u"+"_s << 0 << true << true
                                  << QByteArray("4;10:00:00;'+;;ja\r\n");
    QTest::newRow("at station") << 4 << u"10:00:00"_s << u"@"_s << 0 << true << true
                                << QByteArray("4;10:00:00;'@;;ja\r\n");
    QTest::newRow("minus inside") << 4 << u"10:00-00"_s << u"A"_s << 0 << true << true
                                  << QByteArray("4;10:00-00;A;;ja\r\n");
}

void TestProtocolCsv::rows()
{
    QFETCH(int, number);
    QFETCH(QString, time);
    QFETCH(QString, station);
    QFETCH(int, gap);
    QFETCH(bool, none);
    QFETCH(bool, counted);
    QFETCH(QByteArray, row);

    output::LapProtocolWriter writer;
    // The second branch names std::optional so that both sides of the conditional have a common
    // type; std::nullopt and a plain int have none.
    writer.append(number, time, station, none ? std::nullopt : std::optional<qint32>(gap), counted);
    QCOMPARE(writer.bytes(), QByteArray("\xEF\xBB\xBFNr;Uhrzeit;Station;Abstand;gez\xC3\xA4hlt\r\n") + row);
}

void TestProtocolCsv::stationOfMarkedText_data()
{
    QTest::addColumn<QString>("marked"); // time text, "_", mark, as a lap line gives them
    QTest::addColumn<QString>("station");

    QTest::newRow("usual") << u"12:03:45_A"_s << u"A"_s;
    QTest::newRow("blank mark") << u"12:03:45_ "_s << u" "_s;
    // Ten characters are a time of eight, the separator and the mark "_". The nine of "12:03:4__"
    // below are a time ending in "_" and the separator, with no mark. Cutting at the last
    // underscore would lose the mark here; cutting at the first would invent one there.
    QTest::newRow("underscore mark") << u"12:03:45__"_s << u"_"_s;
    QTest::newRow("line without mark") << u"12:03:45_"_s << QString();
    QTest::newRow("time with underscore, no mark") << u"12:03:4__"_s << QString();
    QTest::newRow("short time") << u"1:0:0_"_s << QString();
    QTest::newRow("empty time") << u"_"_s << QString();
}

void TestProtocolCsv::stationOfMarkedText()
{
    QFETCH(QString, marked);
    QFETCH(QString, station);
    QCOMPARE(output::StationOf(marked).toString(), station);
}

QTEST_GUILESS_MAIN(TestProtocolCsv)
#include "test_protocolcsv.moc"
