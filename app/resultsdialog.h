#pragma once

#include "sponsoring/settlement.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QTableView;

namespace app {

class ResultsModel;
class ResultsFilter;

// "Ergebnisse": every participant of a settlement with number, name, class, counted and
// uncounted laps and amount; sortable by every column (numbers as numbers), filtered by a text
// found in the number, name, first name or class, with the totals of the rows shown below.
class ResultsDialog : public QDialog {
    Q_OBJECT

public:
    explicit ResultsDialog(QWidget *parent = nullptr);
    ~ResultsDialog() override;

    // Replaces the rows, e.g. after the minimum lap time changed; sorting and filter stay.
    void setSettlement(const sponsoring::Settlement &settlement);

    QTableView *table() const { return table_; }
    QLineEdit *filterEdit() const { return filter_; }
    QLabel *totalsLabel() const { return totals_; }

Q_SIGNALS:
    // A row was double-clicked; the window opens that participant's lap protocol.
    void participantActivated(int number);

private:
    void updateTotals();

    ResultsModel *model_;
    ResultsFilter *proxy_;
    QTableView *table_;
    QLineEdit *filter_;
    QLabel *totals_;
};

// "Summe: 10 Teilnehmer, 38 Runden gezählt, 5 nicht gezählt, 67,00 €"
QString ResultsTotalsText(qint64 participants, qint64 counted, qint64 uncounted, sponsoring::Cents amount);

} // namespace app
