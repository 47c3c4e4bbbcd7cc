#pragma once

#include "payments/ledger.h"

#include <QDialog>
#include <QSet>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTabWidget;
class QTableView;

namespace app {

// "Zahlungen": every sponsor of the current Sponsorenliste with number, name, reference, amount,
// paid, open and status, sortable (numbers and amounts as numbers) and filtered by status and by
// a name searched for (sponsor or runner; umlauts and their transliterations alike), with the
// totals of the rows shown below; and every booking of the event's statements with its sponsors
// and how it came to them, filtered by the same name (payer or purpose). A double-click on a
// booking asks for its assignment; "Zahlungsliste speichern…" asks the window to save the tables.
class PaymentsDialog : public QDialog {
    Q_OBJECT

public:
    enum SponsorColumn { Number, Sponsor, Reference, Amount, Paid, Open, Status, Company, SponsorColumns };
    enum BookingColumn { Date, BookingAmount, Name, Iban, Text, Sponsors, Assignment, BookingColumns };

    explicit PaymentsDialog(QWidget *parent = nullptr);
    ~PaymentsDialog() override;

    // Replaces the rows; sorting and filter stay.
    void setLedger(const payments::Ledger &ledger);
    // The sponsors ticked "Firma (Sponsoring)" (by number) and those the Sponsorenliste marks
    // "Firma" in column Art (ticked, not to be changed here); kept for the next setLedger.
    void setCompanies(const QSet<int> &ticked, const QSet<int> &listed);
    // No rows, and why not, in place of the totals.
    void showUnavailable(const QString &message);

    // The sponsors as shown: filtered and sorted as the user left them.
    std::vector<payments::SponsorAccount> shownSponsors() const;
    // "Summe: …" of the sponsors shown.
    QString totalsText() const;
    // The booking (an index into the ledger's bookings) in a row of the bookings table as shown.
    std::size_t bookingAt(int row) const;

    QTabWidget *tabs() const { return tabs_; }
    QTableView *sponsorTable() const { return sponsorTable_; }
    QTableView *bookingTable() const { return bookingTable_; }
    QComboBox *statusFilter() const { return status_; }
    QLineEdit *searchField() const { return search_; }
    QLabel *totalsLabel() const { return totals_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *confirmPayerButton() const { return confirmPayer_; }

Q_SIGNALS:
    // A booking was double-clicked (an index into the ledger's bookings).
    void bookingActivated(std::size_t booking);
    // "Zahlungsliste speichern…" was pressed.
    void saveRequested();
    // The tick "Firma (Sponsoring)" of a sponsor was set or taken away.
    void companyToggled(int sponsor, bool company);
    // "Zahler bestätigen…" was pressed: a payment held back as "Zahler weicht vom Sponsor ab" is
    // to be confirmed as the sponsor's gift.
    void confirmPayerRequested();

private:
    class Filter;
    void updateTotals();
    void applyFilter();

    std::vector<payments::SponsorAccount> sponsors_;
    QStandardItemModel *sponsorModel_;
    Filter *sponsorProxy_;
    QStandardItemModel *bookingModel_;
    Filter *bookingProxy_;
    QTabWidget *tabs_;
    QTableView *sponsorTable_;
    QTableView *bookingTable_;
    QComboBox *status_;
    QLineEdit *search_;
    QLabel *totals_;
    QPushButton *save_;
    QPushButton *confirmPayer_;
    void showCompanies();
    QSet<int> ticked_;
    QSet<int> listed_;
    bool filling_ = false;
    bool available_ = true;
    bool fitted_ = false;
};

// "17 Müller" for one share, "17 Müller (30,00 €); 23 Schmidt (16,00 €)" for a split, "17 oder 23"
// for a text that names several sponsors; empty for a booking without sponsor.
QString BookingSponsorsText(const payments::Ledger &ledger, const payments::LedgerBooking &booking);

// "Summe: 3 Sponsoren, Betrag 46,00 €, bezahlt 30,00 €, offen 16,00 €": open is what is still
// owed, the sum of the open amounts above 0; overpaid, the sum of what was paid beyond the amount,
// follows on its own when there is any ("; Überzahlt 5,00 €"), never netted against the debts.
QString PaymentsTotalsText(qint64 sponsors, sponsoring::Cents amount, sponsoring::Cents paid, sponsoring::Cents open,
                           sponsoring::Cents overpaid = 0);

// "1.012,50 €", with the German thousands separator.
QString EuroText(sponsoring::Cents amount);

} // namespace app
