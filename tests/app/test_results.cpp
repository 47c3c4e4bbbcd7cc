#include "app/resultsdialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;
using app::ResultsDialog;
using sponsoring::ParticipantResult;

namespace {

// Numbers, names and amounts chosen so that text order and number order differ.
sponsoring::Settlement settlement(qint32 lapsOfTwo = 12)
{
    sponsoring::Settlement s;
    auto add = [&s](int number, const QString &name, const QString &className, qint32 counted, qint32 uncounted,
                    sponsoring::Cents amount) {
        ParticipantResult p;
        p.number = number;
        p.name = name;
        p.firstName = u"Vorname %1"_s.arg(number);
        p.className = className;
        p.counted = counted;
        p.uncounted = uncounted;
        p.amount = amount;
        s.participants.push_back(p);
    };
    add(2, u"Zorn"_s, u"5a"_s, lapsOfTwo, 1, 900);
    add(9, u"berg"_s, u"10b"_s, 3, 0, 10000);
    add(10, u"Acker"_s, u"5a"_s, 100, 2, 2050);
    add(11, QString(), QString(), 0, 4, 0);
    return s;
}

QList<int> shownNumbers(const ResultsDialog &dialog)
{
    QList<int> numbers;
    const QAbstractItemModel *model = dialog.table()->model();
    for (int r = 0; r < model->rowCount(); ++r)
        numbers.append(model->index(r, 0).data().toString().toInt());
    return numbers;
}

} // namespace

class TestResults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sorting_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QList<int>>("numbers");
        QTest::newRow("number ascending") << 0 << int(Qt::AscendingOrder) << QList<int>{2, 9, 10, 11};
        QTest::newRow("number descending") << 0 << int(Qt::DescendingOrder) << QList<int>{11, 10, 9, 2};
        QTest::newRow("name, case ignored") << 1 << int(Qt::AscendingOrder) << QList<int>{11, 10, 9, 2};
        QTest::newRow("class") << 3 << int(Qt::AscendingOrder) << QList<int>{11, 9, 2, 10};
        QTest::newRow("counted laps as numbers") << 4 << int(Qt::AscendingOrder) << QList<int>{11, 9, 2, 10};
        QTest::newRow("uncounted laps") << 5 << int(Qt::DescendingOrder) << QList<int>{11, 10, 2, 9};
        QTest::newRow("amount as a number") << 6 << int(Qt::AscendingOrder) << QList<int>{11, 2, 10, 9};
    }
    void sorting()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QList<int>, numbers);
        ResultsDialog dialog;
        dialog.setSettlement(settlement());
        dialog.table()->horizontalHeader()->setSortIndicator(column, Qt::SortOrder(order));
        QCOMPARE(shownNumbers(dialog), numbers);
    }

    void filter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QString>("totals");
        QTest::newRow("none") << QString() << QList<int>{2, 9, 10, 11}
                              << u"Summe: 4 Teilnehmer, 115 Runden gezählt, 7 nicht gezählt, 129,50 €"_s;
        QTest::newRow("name, case ignored")
            << u"BERG"_s << QList<int>{9} << u"Summe: 1 Teilnehmer, 3 Runden gezählt, 0 nicht gezählt, 100,00 €"_s;
        QTest::newRow("class") << u"5a"_s << QList<int>{2, 10}
                               << u"Summe: 2 Teilnehmer, 112 Runden gezählt, 3 nicht gezählt, 29,50 €"_s;
        QTest::newRow("number and first name")
            << u"1"_s << QList<int>{9, 10, 11}
            << u"Summe: 3 Teilnehmer, 103 Runden gezählt, 6 nicht gezählt, 120,50 €"_s;
        QTest::newRow("amounts are not searched")
            << u"20,50"_s << QList<int>{} << u"Summe: 0 Teilnehmer, 0 Runden gezählt, 0 nicht gezählt, 0,00 €"_s;
    }
    void filter()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, numbers);
        QFETCH(QString, totals);
        ResultsDialog dialog;
        dialog.setSettlement(settlement());
        QTest::keyClicks(dialog.filterEdit(), text);
        QCOMPARE(shownNumbers(dialog), numbers);
        QCOMPARE(dialog.totalsLabel()->text(), totals);
    }

    // A new minimum lap time gives new counts; the user's sorting and filter stay.
    void refreshKeepsSortAndFilter()
    {
        ResultsDialog dialog;
        dialog.setSettlement(settlement());
        dialog.table()->horizontalHeader()->setSortIndicator(4, Qt::AscendingOrder);
        dialog.filterEdit()->setText(u"5a"_s);
        QCOMPARE(shownNumbers(dialog), (QList<int>{2, 10}));
        dialog.setSettlement(settlement(200));
        QCOMPARE(shownNumbers(dialog), (QList<int>{10, 2}));
        QCOMPARE(dialog.totalsLabel()->text(), u"Summe: 2 Teilnehmer, 300 Runden gezählt, 3 nicht gezählt, 29,50 €"_s);
    }

    void doubleClickNamesTheParticipant()
    {
        ResultsDialog dialog;
        dialog.setSettlement(settlement());
        dialog.table()->horizontalHeader()->setSortIndicator(6, Qt::DescendingOrder);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QSignalSpy spy(&dialog, &ResultsDialog::participantActivated);
        QTableView *table = dialog.table();
        const QRect cell = table->visualRect(table->model()->index(1, 2));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 10);
    }
};

QTEST_MAIN(TestResults)
#include "test_results.moc"
