#pragma once

#include "sponsoring/settlement.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace app {

class ResultsModel;
class ResultsFilter;

// "Ergebnisse": every participant of a settlement with number, name, class, counted and
// uncounted laps and amount; sortable by every column (numbers as numbers), filtered by a text
// found in the number, name, first name or class, with the totals of the rows shown below.
// Start numbers with laps that the Teilnehmerliste lacks are marked and can be shown alone.
class ResultsDialog : public QDialog {
    Q_OBJECT

public:
    explicit ResultsDialog(QWidget *parent = nullptr);
    ~ResultsDialog() override;

    // Replaces the rows, e.g. after the minimum lap time changed; sorting and filter stay.
    // unlisted: the numbers with laps that the Teilnehmerliste lacks (none without a list).
    void setSettlement(const sponsoring::Settlement &settlement, const std::vector<int> &unlisted = {});
    // No rows, and why not (an invalid time text), in place of the totals.
    void showUnavailable(const QString &message);

    // The rows as shown: filtered and sorted as the user left them.
    std::vector<sponsoring::ParticipantResult> shownRows() const;
    // "Summe: …" of the rows shown.
    QString totalsText() const;

    QTableView *table() const { return table_; }
    QLineEdit *filterEdit() const { return filter_; }
    QCheckBox *unlistedOnlyBox() const { return unlistedOnly_; }
    QLabel *totalsLabel() const { return totals_; }

Q_SIGNALS:
    // A row was double-clicked; the window opens that participant's lap protocol.
    void participantActivated(int number);

private:
    void updateTotals();
    // Wide enough for every column, within the screen.
    void fitWidth();

    ResultsModel *model_;
    ResultsFilter *proxy_;
    QTableView *table_;
    QLineEdit *filter_;
    QCheckBox *unlistedOnly_;
    QLabel *totals_;
    bool fitted_ = false;
};

// "Summe: 10 Teilnehmer, 38 Runden gezählt, 5 nicht gezählt, 67,00 €"
QString ResultsTotalsText(qint64 participants, qint64 counted, qint64 uncounted, sponsoring::Cents amount);

} // namespace app
