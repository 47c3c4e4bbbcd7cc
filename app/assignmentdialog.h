#pragma once

#include "payments/ledger.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace app {

// The assignment of one booking by hand: to one sponsor, or split over several with amounts
// that add up to the booking. The sponsors the ledger suggests come first in every choice; a
// booking assigned by hand can go back to what its reference says ("Zuordnung aufheben"), and
// a booking that is no sponsor's money is set aside ("Keine Sponsorzahlung"), which the same
// button undoes.
// OK checks the shares and says in the dialog why they do not fit; OK with the shares the booking
// has already changes nothing (Outcome::Unchanged), so an assignment by reference stays one.
class AssignmentDialog : public QDialog {
    Q_OBJECT

public:
    enum class Outcome { Assign, Unassign, NoSponsorPayment, Unchanged };

    AssignmentDialog(const payments::Ledger &ledger, std::size_t booking, QWidget *parent = nullptr);

    void accept() override;
    Outcome outcome() const { return outcome_; }
    // The shares accepted (Assign).
    const std::vector<payments::Share> &shares() const { return shares_; }

    // The rows of the split: a sponsor and an amount each.
    QTableWidget *shareTable() const { return table_; }
    QComboBox *sponsorChoice(int row) const;
    // Sets a row's sponsor and amount text, adding rows up to it.
    void setShare(int row, int sponsor, const QString &amount);
    void addRow();
    QPushButton *unassignButton() const { return unassign_; }
    // "Keine Sponsorzahlung": the booking is no sponsor's money (a refund, a fee).
    QPushButton *noSponsorButton() const { return noSponsor_; }
    QLabel *problemLabel() const { return problem_; }
    // The sponsor numbers offered first.
    const std::vector<int> &suggestions() const { return suggestions_; }

private:
    void fillChoice(QComboBox *choice) const;
    void addNoSponsorButton(const payments::LedgerBooking &entry);
    void addRow(int sponsor, sponsoring::Cents amount);
    void removeRow();
    void refuse(const QString &message);

    const payments::Ledger &ledger_;
    sponsoring::Cents amount_;
    std::vector<int> suggestions_;
    QTableWidget *table_;
    QLabel *problem_;
    QPushButton *unassign_;
    QPushButton *noSponsor_ = nullptr;
    QDialogButtonBox *buttons_;
    Outcome outcome_ = Outcome::Assign;
    std::vector<payments::Share> original_;
    std::vector<payments::Share> shares_;
};

} // namespace app
