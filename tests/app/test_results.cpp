/*
 * Tests the results dialog on its own, with settlements made by hand instead of computed from
 * files. Each test hands a settlement to a new dialog, then sorts, filters or clicks as a user
 * would, and reads back the rows of the table and the totals line. The same four runners serve
 * nearly everywhere, so a change to their values changes the expected orders and sums throughout.
 * Sorting and filtering work on what is shown, so the tests identify a row by its runner's number
 * and not by its place in the settlement.
 */
#include "app/resultsdialog.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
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
    // The sums used below come from these rows: 12 + 3 + 100 + 0 = 115 counted laps, 1 + 0 + 2 + 4
    // = 7 uncounted, and 12950 cents, shown as 129,50 €. The parameter changes the laps of runner
    // 2 only, to imitate a new count.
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
    // The small letter matters: compared by character code, "berg" would come after "Zorn".
    add(9, u"berg"_s, u"10b"_s, 3, 0, 10000);
    add(10, u"Acker"_s, u"5a"_s, 100, 2, 2050);
    // A runner without name, class or money, for the empty cells; the first name is still filled
    // in by the helper.
    add(11, QString(), QString(), 0, 4, 0);
    return s;
}

// Reads the first column of the model the table shows, from top to bottom, so the result reflects
// sorting and filtering.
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
        // The empty name comes first, then Acker, berg and Zorn.
        QTest::newRow("name, case ignored") << 1 << int(Qt::AscendingOrder) << QList<int>{11, 10, 9, 2};
        // Classes are compared as text, so 10b comes before 5a. Runners 2 and 10 share a class and
        // are expected in the order of their numbers.
        QTest::newRow("class") << 3 << int(Qt::AscendingOrder) << QList<int>{11, 9, 2, 10};
        // As numbers the laps are 0, 3, 12, 100; as text, 100 would come before 12 and 3.
        QTest::newRow("counted laps as numbers") << 4 << int(Qt::AscendingOrder) << QList<int>{11, 9, 2, 10};
        QTest::newRow("uncounted laps") << 5 << int(Qt::DescendingOrder) << QList<int>{11, 10, 2, 9};
        // In cents 0, 900, 2050, 10000. As text, "100,00" would come before "20,50" and "9,00".
        QTest::newRow("amount as a number") << 6 << int(Qt::AscendingOrder) << QList<int>{11, 2, 10, 9};
    }
    void sorting()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QList<int>, numbers);
        ResultsDialog dialog;
        dialog.setSettlement(settlement());
        // Setting the indicator sorts the table just as a click on the column's header does.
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
        // Runners 2 and 10: 12 + 100 laps counted, 1 + 2 not counted, and 900 + 2050 cents.
        QTest::newRow("class") << u"5a"_s << QList<int>{2, 10}
                               << u"Summe: 2 Teilnehmer, 112 Runden gezählt, 3 nicht gezählt, 29,50 €"_s;
        // Runner 9 is found by its class, 10b. Runner 2 is not found although it has 12 laps, so
        // the lap counts are not searched.
        QTest::newRow("number and first name")
            << u"1"_s << QList<int>{9, 10, 11}
            << u"Summe: 3 Teilnehmer, 103 Runden gezählt, 6 nicht gezählt, 120,50 €"_s;
        // Runner 10 has exactly this amount and still must not appear; with no rows left, the
        // totals show zeros.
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
        // Typed key by key, so the filter runs after every letter; only the final state is
        // checked.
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
        // Runner 2 goes from 12 to 200 laps and so passes runner 10 with 100. The order turns
        // round only if the dialog sorts the new values again by the same column.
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
        // By amount, largest first, the rows are 9, 10, 2, 11, so row 1 is runner 10. In the
        // settlement runner 9 is at index 1, so a signal built from the unsorted place would name
        // the wrong one.
        const QRect cell = table->visualRect(table->model()->index(1, 2));
        // The view accepts a double click only on the cell pressed last, so a single click comes
        // first. The events go to the viewport because the cell's rectangle is in its coordinates.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 10);
    }

    // Runners with laps that the Teilnehmerliste lacks are marked, and can be shown alone; the
    // filter by text applies as well, and the totals follow.
    void unlistedRowsMarkedAndFiltered()
    {
        ResultsDialog dialog;
        // The second argument lists the numbers to mark; the calls without it mark none.
        dialog.setSettlement(settlement(), {9, 11});
        QCheckBox *only = dialog.unlistedOnlyBox();
        QVERIFY(!only->isHidden());
        QCOMPARE(only->text().remove(u'&'), u"Nur Startnummern, die in der Teilnehmerliste fehlen (2)"_s);
        const QAbstractItemModel *model = dialog.table()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            const int number = model->index(r, 0).data().toInt();
            const bool unlisted = number == 9 || number == 11;
            // The background covers the whole row, while the icon is checked in the first column
            // only.
            for (int c = 0; c < model->columnCount(); ++c)
                QCOMPARE(model->index(r, c).data(Qt::BackgroundRole).isValid(), unlisted);
            QCOMPARE(!model->index(r, 0).data(Qt::DecorationRole).isNull(), unlisted);
            QCOMPARE(model->index(r, 3).data(Qt::ToolTipRole).toString(),
                     unlisted ? u"Startnummer %1 fehlt in der Teilnehmerliste."_s.arg(number) : QString());
        }
        // Leaves runners 9 and 11: 3 + 0 laps counted, 0 + 4 not counted, and 100,00 €.
        only->setChecked(true);
        QCOMPARE(shownNumbers(dialog), (QList<int>{9, 11}));
        QCOMPARE(dialog.totalsLabel()->text(), u"Summe: 2 Teilnehmer, 3 Runden gezählt, 4 nicht gezählt, 100,00 €"_s);
        // Both filters must hold: 10b belongs to runner 9, which is also unlisted.
        dialog.filterEdit()->setText(u"10b"_s);
        QCOMPARE(shownNumbers(dialog), QList<int>{9});
        dialog.filterEdit()->clear();

        // The list now knows everyone: nothing marked, the box gone and unticked.
        dialog.setSettlement(settlement());
        QVERIFY(only->isHidden());
        // A hidden box that stayed ticked would go on filtering, and the user could not turn it
        // off.
        QVERIFY(!only->isChecked());
        QCOMPARE(shownNumbers(dialog), (QList<int>{2, 9, 10, 11}));
        // Row 1 is runner 9, marked before. The model fetched at the start is still in use, so the
        // dialog must keep the same object when it gets new results.
        QVERIFY(!model->index(1, 0).data(Qt::BackgroundRole).isValid());
    }

    // What "Drucken…" takes: the rows as shown, in the order and selection of the dialog.
    void shownRowsAreWhatTheUserSees()
    {
        ResultsDialog dialog;
        dialog.setSettlement(settlement());
        dialog.table()->horizontalHeader()->setSortIndicator(6, Qt::DescendingOrder);
        // Matches the first names "Vorname 10" and "Vorname 11"; by amount, runner 10 with 20,50 €
        // comes before runner 11 with nothing.
        dialog.filterEdit()->setText(u"Vorname 1"_s);
        QList<int> numbers;
        for (const ParticipantResult &p : dialog.shownRows())
            numbers.append(p.number);
        QCOMPARE(numbers, (QList<int>{10, 11}));
        QCOMPARE(dialog.totalsText(), dialog.totalsLabel()->text());
    }

    // Opened, the dialog shows every column whole, long names included, without scrolling sideways.
    void opensWideEnoughForEveryColumn()
    {
        sponsoring::Settlement s = settlement();
        // Within the 800 pixels of the test's screen, beyond the dialog's first 720.
        s.participants[1].name = u"Müller-Lüdenscheidt"_s;
        s.participants[1].firstName = u"Anna-Katharina"_s;
        // Shown as an amount of 12345,67, wider than the others, so this column has to grow as
        // well.
        s.participants[1].amount = 1234567;
        ResultsDialog dialog;
        dialog.setSettlement(s);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTableView *table = dialog.table();
        // A maximum of 0 means that there is nothing to scroll to.
        QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
        // QTableView makes sizeHintForColumn protected, while the base class leaves it public, so
        // the call goes through a base pointer.
        const QAbstractItemView *view = table;
        for (int c = 0; c < table->model()->columnCount(); ++c) {
            // A column must fit both its widest cell and its title, so the larger of the two
            // counts.
            const int needed = std::max(view->sizeHintForColumn(c), table->horizontalHeader()->sectionSizeHint(c));
            QVERIFY2(table->columnWidth(c) >= needed,
                     qPrintable(u"column %1: %2 < %3"_s.arg(c).arg(table->columnWidth(c)).arg(needed)));
        }
    }

    void unavailableSaysWhy()
    {
        ResultsDialog dialog;
        dialog.setSettlement(settlement());
        // The reason takes the place of the totals and the old rows go, so nobody reads figures
        // that no longer apply. The next settlement must bring back both rows and totals.
        dialog.showUnavailable(u"Keine Auswertung: ''xx'' ist keine gültige Zeitangabe."_s);
        QCOMPARE(dialog.table()->model()->rowCount(), 0);
        QCOMPARE(dialog.totalsLabel()->text(), u"Keine Auswertung: ''xx'' ist keine gültige Zeitangabe."_s);
        dialog.setSettlement(settlement());
        QCOMPARE(dialog.table()->model()->rowCount(), 4);
        QCOMPARE(dialog.totalsLabel()->text(), u"Summe: 4 Teilnehmer, 115 Runden gezählt, 7 nicht gezählt, 129,50 €"_s);
    }
};

QTEST_MAIN(TestResults)
#include "test_results.moc"
