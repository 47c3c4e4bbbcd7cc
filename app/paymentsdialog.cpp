/*
 * Shows a payment ledger as two tables, sponsors and bookings, with search, status filter and
 * totals. setLedger() copies the accounts into sponsors_ and fills two item models; each table
 * sees its model through a Filter proxy that sorts and filters. The first cell of a row carries
 * the index of its account or booking, so a row on the screen leads back to its data whatever the
 * sorting. Totals are summed over the sponsors shown and follow the proxy's signals. Changes the
 * user asks for leave as signals, and company ticks come back through setCompanies().
 */
#include "app/paymentsdialog.h"

#include "documents/money.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// What a cell carries besides its text: the value to sort by, the status as a number, the index
// into the ledger's bookings, the index into sponsors_, and the text to search. The two indexes
// and the search text sit in a row's first cell, the status number in the Status column.
constexpr int SortRole = Qt::UserRole;
constexpr int StatusRole = Qt::UserRole + 1;
constexpr int BookingRole = Qt::UserRole + 2;
constexpr int AccountRole = Qt::UserRole + 3;
constexpr int SearchRole = Qt::UserRole + 4;

// The order a treasurer looks at them in: who still owes first.
constexpr payments::PaymentStatus kFilterOrder[] = {payments::PaymentStatus::Open, payments::PaymentStatus::Partial,
                                                    payments::PaymentStatus::Paid, payments::PaymentStatus::Overpaid,
                                                    payments::PaymentStatus::WithoutAmount};

QStandardItem *textItem(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setData(text, SortRole);
    item->setEditable(false);
    return item;
}

// Sorts by the number, not by the text, which would put "10" before "9". For amounts the value is
// in cents.
QStandardItem *numberItem(qint64 value, const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setData(value, SortRole);
    item->setData(int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
    item->setEditable(false);
    return item;
}

QTableView *newTable(QSortFilterProxyModel *proxy, QWidget *parent)
{
    auto *table = new QTableView(parent);
    table->setModel(proxy);
    table->setSortingEnabled(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

} // namespace

// Rows of one status (or all) whose names hold the words searched for.
class PaymentsDialog::Filter final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // A negative status lets every row through; otherwise it is a PaymentStatus as int.
    void setStatus(int status)
    {
        status_ = status;
        invalidateFilter();
    }
    void setSearch(const QString &text)
    {
        // filterAcceptsRow() compares plainly, upper and lower case included, so the query has to
        // be brought into a form that matches what SearchForm() stored in the rows.
        search_ = payments::SearchQuery(text);
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const QModelIndex first = sourceModel()->index(row, 0, parent);
        // The status column is read only when a status is set. applyFilter() sets one on the
        // sponsor proxy alone, so the booking proxy, whose model has no such column, stays at -1
        // and skips this.
        if (status_ >= 0) {
            const QModelIndex status = sourceModel()->index(row, Status, parent);
            if (status.data(StatusRole).toInt() != status_)
                return false;
        }
        // The query has to occur as one connected piece in the stored text; an empty one accepts
        // the row.
        return search_.isEmpty() || first.data(SearchRole).toString().contains(search_);
    }

private:
    int status_ = -1;
    QString search_;
};

namespace {

// Sorting reads SortRole, so numbers compare as numbers, and texts compare by the locale's rules
// without regard to case.
template <typename Proxy>
Proxy *newProxy(QStandardItemModel *model, QObject *parent)
{
    auto *proxy = new Proxy(parent);
    proxy->setSourceModel(model);
    proxy->setSortRole(SortRole);
    proxy->setSortLocaleAware(true);
    proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    return proxy;
}

} // namespace

QString EuroText(sponsoring::Cents amount)
{
    return documents::FormatEuro(amount);
}

QString PaymentsTotalsText(qint64 sponsors, sponsoring::Cents amount, sponsoring::Cents paid, sponsoring::Cents open,
                           sponsoring::Cents overpaid)
{
    // The four texts go in with one arg() call, which fills their places together, so a percent
    // sign within one of them is not taken for a place marker.
    QString text = QStringLiteral("Summe: %1 %2, Betrag %3, bezahlt %4, offen %5")
                       .arg(sponsors)
                       .arg(sponsors == 1 ? QStringLiteral("Sponsor") : QStringLiteral("Sponsoren"), EuroText(amount),
                            EuroText(paid), EuroText(open));
    // Named only when there is something overpaid, so the usual line stays short.
    if (overpaid > 0)
        text += QStringLiteral("; Überzahlt %1").arg(EuroText(overpaid));
    return text;
}

// An ambiguous booking lists its candidates, as in "12 oder 15". A single share gives number and
// name, without an amount. Several shares give number, name and amount each, parted by semicolons.
// No share gives an empty text.
QString BookingSponsorsText(const payments::Ledger &ledger, const payments::LedgerBooking &booking)
{
    // A number the ledger has no account for is shown bare instead of being dropped.
    const auto named = [&ledger](int number) {
        const payments::SponsorAccount *account = ledger.sponsor(number);
        return account ? QStringLiteral("%1 %2").arg(number).arg(account->sponsor) : QString::number(number);
    };
    if (booking.assignment == payments::Assignment::Ambiguous) {
        QStringList numbers;
        for (int number : booking.named)
            numbers.append(QString::number(number));
        return numbers.join(QStringLiteral(" oder "));
    }
    if (booking.shares.size() == 1)
        return named(booking.shares.front().sponsor);
    QStringList parts;
    for (const payments::Share &share : booking.shares)
        parts.append(QStringLiteral("%1 (%2)").arg(named(share.sponsor), EuroText(share.amount)));
    return parts.join(QStringLiteral("; "));
}

// Each proxy needs its model and each table its proxy. Members are initialised in the order the
// class declares them, not in the order written here, so the declaration must keep model, proxy,
// table.
PaymentsDialog::PaymentsDialog(QWidget *parent)
    : QDialog(parent),
      sponsorModel_(new QStandardItemModel(0, SponsorColumns, this)),
      sponsorProxy_(newProxy<Filter>(sponsorModel_, this)),
      bookingModel_(new QStandardItemModel(0, BookingColumns, this)),
      bookingProxy_(newProxy<Filter>(bookingModel_, this)),
      tabs_(new QTabWidget(this)),
      sponsorTable_(newTable(sponsorProxy_, this)),
      bookingTable_(newTable(bookingProxy_, this)),
      status_(new QComboBox(this)),
      search_(new QLineEdit(this)),
      totals_(new QLabel(this)),
      save_(new QPushButton(QStringLiteral("Zahlungsliste s&peichern…"), this)),
      confirmPayer_(new QPushButton(QStringLiteral("&Zahler bestätigen…"), this))
{
    setWindowTitle(QStringLiteral("Zahlungen"));
    // The labels stand in the order in which setLedger() appends a row's cells: eight here, seven
    // for the bookings. A new column has to be added in both places and in the column constants.
    sponsorModel_->setHorizontalHeaderLabels({QStringLiteral("Nr"), QStringLiteral("Sponsor"),
                                              QStringLiteral("Referenz"), QStringLiteral("Betrag"),
                                              QStringLiteral("Bezahlt"), QStringLiteral("Offen"),
                                              QStringLiteral("Status"), QStringLiteral("Firma (Sponsoring)")});
    bookingModel_->setHorizontalHeaderLabels(
        {QStringLiteral("Buchungstag"), QStringLiteral("Betrag"), QStringLiteral("Name"), QStringLiteral("IBAN"),
         QStringLiteral("Verwendungszweck"), QStringLiteral("Sponsor(en)"), QStringLiteral("Zuordnung")});
    sponsorTable_->sortByColumn(Number, Qt::AscendingOrder);
    // Bookings start in their own order: by date, then as the statements list them.
    bookingProxy_->setSortRole(SortRole);
    // Column -1 switches sorting off, so the proxy passes the rows on in the model's order until a
    // header is clicked.
    bookingTable_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);

    // The data of an entry is what applyFilter() hands to setStatus(); -1 means no filter.
    status_->addItem(QStringLiteral("alle"), -1);
    for (payments::PaymentStatus status : kFilterOrder)
        status_->addItem(payments::PaymentStatusText(status), int(status));
    auto *statusLabel = new QLabel(QStringLiteral("S&tatus:"), this);
    statusLabel->setBuddy(status_);
    totals_->setTextFormat(Qt::PlainText);
    search_->setClearButtonEnabled(true);
    search_->setPlaceholderText(QStringLiteral("Sponsor, Läufer oder Auftraggeber"));
    auto *searchLabel = new QLabel(QStringLiteral("S&uchen:"), this);
    searchLabel->setBuddy(search_);

    auto *sponsorsPage = new QWidget(this);
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(statusLabel);
    filterRow->addWidget(status_);
    filterRow->addStretch(1);
    auto *sponsorsLayout = new QVBoxLayout(sponsorsPage);
    sponsorsLayout->addLayout(filterRow);
    sponsorsLayout->addWidget(sponsorTable_, 1);
    sponsorsLayout->addWidget(totals_);

    auto *bookingsPage = new QWidget(this);
    auto *bookingsLayout = new QVBoxLayout(bookingsPage);
    bookingsLayout->addWidget(bookingTable_, 1);
    auto *hint = new QLabel(
        QStringLiteral("Doppelklick auf eine Buchung: einem Sponsor zuordnen, auf mehrere aufteilen oder die "
                       "Zuordnung von Hand aufheben."),
        this);
    hint->setWordWrap(true);
    bookingsLayout->addWidget(hint);

    tabs_->addTab(sponsorsPage, QStringLiteral("&Sponsoren"));
    tabs_->addTab(bookingsPage, QStringLiteral("&Buchungen"));
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(search_, 1);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(confirmPayer_);
    buttonRow->addWidget(save_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(tabs_);
    layout->addLayout(buttonRow);
    resize(900, 560);

    // Connected after the box is filled, because adding the first entry already changes the
    // current index.
    connect(status_, &QComboBox::currentIndexChanged, this, &PaymentsDialog::applyFilter);
    connect(search_, &QLineEdit::textChanged, this, &PaymentsDialog::applyFilter);
    connect(save_, &QPushButton::clicked, this, &PaymentsDialog::saveRequested);
    connect(confirmPayer_, &QPushButton::clicked, this, &PaymentsDialog::confirmPayerRequested);
    // itemChanged comes for a change in any cell and also for changes made by the program.
    // filling_ marks the latter, and the column test leaves only the company box.
    connect(sponsorModel_, &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        if (filling_ || item->column() != Company)
            return;
        // The item's row is a row of the model, which the proxy's sorting does not touch, so the
        // Number cell of the same row belongs to the same sponsor.
        const int number =
            sponsors_.at(sponsorModel_->item(item->row(), Number)->data(AccountRole).toULongLong()).number;
        const bool company = item->checkState() == Qt::Checked;
        // A change that leaves the tick as stored is no request, so no signal goes out.
        if (company == ticked_.contains(number))
            return;
        // Shown as the event keeps it: the window sets the tick again once it is stored.
        filling_ = true;
        // Setting the box back raises itemChanged again; filling_ ends that nested call at its
        // first test.
        item->setCheckState(ticked_.contains(number) ? Qt::Checked : Qt::Unchecked);
        filling_ = false;
        // Sent last, with the box already reset, so that ticks a receiver sets through
        // setCompanies() are not overwritten here.
        Q_EMIT companyToggled(number, company);
    });
    // Rows come and go in the proxy both when the ledger is refilled and when the filter changes,
    // so the totals listen to the proxy and not to the model.
    connect(sponsorProxy_, &QAbstractItemModel::rowsInserted, this, &PaymentsDialog::updateTotals);
    connect(sponsorProxy_, &QAbstractItemModel::rowsRemoved, this, &PaymentsDialog::updateTotals);
    connect(sponsorProxy_, &QAbstractItemModel::modelReset, this, &PaymentsDialog::updateTotals);
    connect(sponsorProxy_, &QAbstractItemModel::layoutChanged, this, &PaymentsDialog::updateTotals);
    // The clicked row is a row of the proxy. The signal carries the booking's index in the ledger
    // last set.
    connect(bookingTable_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { Q_EMIT bookingActivated(bookingAt(index.row())); });
    updateTotals();
}

PaymentsDialog::~PaymentsDialog() = default;

void PaymentsDialog::setCompanies(const QSet<int> &ticked, const QSet<int> &listed)
{
    // Both sets are kept because setLedger() builds the rows anew and has to apply them again.
    ticked_ = ticked;
    listed_ = listed;
    showCompanies();
}

void PaymentsDialog::showCompanies()
{
    // The setters below raise itemChanged, which would otherwise be taken for clicks by the user.
    filling_ = true;
    // Runs over the model's rows, whose order stays put even if the table is sorted by this column
    // and the proxy moves rows meanwhile.
    for (int row = 0; row < sponsorModel_->rowCount(); ++row) {
        const int number = sponsors_.at(sponsorModel_->item(row, Number)->data(AccountRole).toULongLong()).number;
        QStandardItem *item = sponsorModel_->item(row, Company);
        const bool listed = listed_.contains(number);
        // A company by the Sponsorenliste stays one until the list says otherwise.
        item->setCheckable(true);
        // A listed company is ticked but greyed, so it cannot be unticked here; one that is only
        // in ticked_ stays changeable.
        item->setEnabled(!listed);
        item->setCheckState(listed || ticked_.contains(number) ? Qt::Checked : Qt::Unchecked);
        // The cell has no text, so 1 and 0 let the column sort companies apart from the others.
        item->setData(listed || ticked_.contains(number) ? 1 : 0, SortRole);
    }
    filling_ = false;
}

void PaymentsDialog::setLedger(const payments::Ledger &ledger)
{
    // A copy, since the totals and the company ticks read the accounts long after this call. The
    // indexes stored in the rows count within it, so list and rows must always be renewed
    // together.
    sponsors_ = ledger.sponsors();
    sponsorModel_->removeRows(0, sponsorModel_->rowCount());
    for (std::size_t i = 0; i < sponsors_.size(); ++i) {
        const payments::SponsorAccount &account = sponsors_[i];
        QStandardItem *number = numberItem(account.number, QString::number(account.number));
        number->setData(qulonglong(i), AccountRole);
        // The runners' names are searched too, so a sponsor is found by the child's name. The
        // blank keeps two names from running into one word.
        QString names = account.sponsor;
        for (const payments::SponsoredRunner &runner : account.runners)
            names += u' ' + runner.name;
        number->setData(payments::SearchForm(names), SearchRole);
        // Sorts by the shown text, while the filter compares the number in StatusRole.
        QStandardItem *status = textItem(payments::PaymentStatusText(account.status));
        status->setData(int(account.status), StatusRole);
        sponsorModel_->appendRow({number, textItem(account.sponsor), textItem(account.reference),
                                  numberItem(account.amount, EuroText(account.amount)),
                                  numberItem(account.paid, EuroText(account.paid)),
                                  numberItem(account.open(), EuroText(account.open())), status, textItem(QString())});
    }
    // Ticks the company cells, which were appended empty; it needs all rows in place.
    showCompanies();

    bookingModel_->removeRows(0, bookingModel_->rowCount());
    const std::vector<payments::LedgerBooking> &bookings = ledger.bookings();
    for (std::size_t i = 0; i < bookings.size(); ++i) {
        const payments::Booking &booking = bookings[i].entry.booking;
        // The shown text would sort "01.02.2024" before "31.01.2024", so the sort value is
        // replaced below. With Julian day 2460311 for 1 January 2024, the booking at index 3 gets
        // 2460311000003. The index stays within its six digits for up to a million bookings.
        QStandardItem *date = textItem(booking.date.toString(QStringLiteral("dd.MM.yyyy")));
        // The date sorts as a date; equal dates keep the statements' order.
        date->setData(booking.date.toJulianDay() * 1000000 + qint64(i), SortRole);
        // Bookings are not copied; the index is all that leads back to the ledger.
        date->setData(qulonglong(i), BookingRole);
        date->setData(payments::SearchForm(booking.name + u' ' + booking.text), SearchRole);
        bookingModel_->appendRow({date, numberItem(booking.amount, EuroText(booking.amount)), textItem(booking.name),
                                  textItem(booking.iban), textItem(booking.text),
                                  textItem(BookingSponsorsText(ledger, bookings[i])),
                                  textItem(payments::ShownAssignment(bookings[i]))});
    }
    // An empty ledger does not use up the one fitting; it waits for the first with sponsors.
    if (!fitted_ && !sponsors_.empty()) {
        // Once, so that a width the user chose stays while the figures follow the laps.
        fitted_ = true;
        for (QTableView *table : {sponsorTable_, bookingTable_}) {
            table->resizeColumnsToContents();
            table->horizontalHeader()->setStretchLastSection(true);
        }
        // Long texts are cut rather than pushing the assignment out of sight.
        bookingTable_->setColumnWidth(Text, std::min(bookingTable_->columnWidth(Text), 260));
        // Only caps the width: 300 becomes 240, 180 stays.
        bookingTable_->setColumnWidth(Sponsors, std::min(bookingTable_->columnWidth(Sponsors), 240));
    }
    // Must be set before updateTotals() below, which does nothing while this is false and would
    // leave the message of showUnavailable() standing.
    available_ = true;
    sponsorTable_->setEnabled(true);
    bookingTable_->setEnabled(true);
    save_->setEnabled(true);
    updateTotals();
}

void PaymentsDialog::showUnavailable(const QString &message)
{
    // Set first, because removing the rows makes the proxy call updateTotals(). The message then
    // also survives later changes of the filter.
    available_ = false;
    sponsors_.clear();
    sponsorModel_->removeRows(0, sponsorModel_->rowCount());
    bookingModel_->removeRows(0, bookingModel_->rowCount());
    sponsorTable_->setEnabled(false);
    bookingTable_->setEnabled(false);
    save_->setEnabled(false);
    totals_->setText(message);
}

void PaymentsDialog::applyFilter()
{
    // The status concerns sponsors only, whereas the search applies to both tables.
    sponsorProxy_->setStatus(status_->currentData().toInt());
    sponsorProxy_->setSearch(search_->text());
    bookingProxy_->setSearch(search_->text());
    updateTotals();
}

std::vector<payments::SponsorAccount> PaymentsDialog::shownSponsors() const
{
    std::vector<payments::SponsorAccount> shown;
    // Walks the proxy, so the result holds the filtered rows in the order on the screen.
    for (int row = 0; row < sponsorProxy_->rowCount(); ++row) {
        const std::size_t i = sponsorProxy_->index(row, Number).data(AccountRole).toULongLong();
        // An index beyond the list is left out instead of read.
        if (i < sponsors_.size())
            shown.push_back(sponsors_[i]);
    }
    return shown;
}

// The row is one of the sorted and filtered table and has to exist there: an invalid index would
// give 0, which is also the first booking.
std::size_t PaymentsDialog::bookingAt(int row) const
{
    return std::size_t(bookingProxy_->index(row, Date).data(BookingRole).toULongLong());
}

QString PaymentsDialog::totalsText() const
{
    sponsoring::Cents amount = 0;
    sponsoring::Cents paid = 0;
    sponsoring::Cents open = 0;
    // Kept as a positive sum. Two accounts with open() of 3000 and -1000 give 3000 open and 1000
    // overpaid, not 2000 open.
    sponsoring::Cents overpaid = 0;
    const std::vector<payments::SponsorAccount> shown = shownSponsors();
    for (const payments::SponsorAccount &account : shown) {
        amount += account.amount;
        paid += account.paid;
        // What one sponsor paid too much is no payment of another's debt.
        if (account.open() > 0)
            open += account.open();
        else
            overpaid -= account.open();
    }
    return PaymentsTotalsText(qint64(shown.size()), amount, paid, open, overpaid);
}

void PaymentsDialog::updateTotals()
{
    // Without a ledger the label holds the message, which totals of zero must not replace.
    if (!available_)
        return;
    totals_->setText(totalsText());
}

} // namespace app
