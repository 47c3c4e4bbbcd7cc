/*
 * Lets the user divide one booking among sponsors, or declare it unassigned or no sponsor's
 * payment. Each table row pairs a sponsor choice with an amount text; the constructor fills the
 * rows from the present shares or the first suggestion. Confirming reads the rows back in
 * accept(), which either shows a problem and stays open or sets shares_ and outcome_. The two
 * extra buttons set an outcome with no shares and skip the row checks. Nothing is stored here: the
 * caller acts on the outcome once the dialog has closed.
 */
#include "app/assignmentdialog.h"

#include "app/paymentsdialog.h"
#include "documents/money.h"
#include "platform/errors.h"
#include "sponsoring/money.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// Column numbers of table_, in the order of its header labels.
enum Column { SponsorColumn, AmountColumn };

// Builds the text above the table, one fact per line. A missing name gets a placeholder, while a
// missing IBAN drops its line.
QString bookingText(const payments::LedgerBooking &booking)
{
    const payments::Booking &b = booking.entry.booking;
    QStringList lines;
    lines.append(QStringLiteral("Buchung vom %1 über %2")
                     .arg(b.date.toString(QStringLiteral("dd.MM.yyyy")), EuroText(b.amount)));
    lines.append(QStringLiteral("Von: %1").arg(b.name.isEmpty() ? QStringLiteral("(ohne Namen)") : b.name));
    if (!b.iban.isEmpty())
        lines.append(QStringLiteral("IBAN: %1").arg(b.iban));
    lines.append(QStringLiteral("Verwendungszweck: %1").arg(b.text));
    lines.append(QStringLiteral("Zuordnung: %1").arg(payments::ShownAssignment(booking)));
    return lines.join(u'\n');
}

} // namespace

// The booking index has to be valid for this ledger: at() throws std::out_of_range otherwise.
AssignmentDialog::AssignmentDialog(const payments::Ledger &ledger, std::size_t booking, QWidget *parent)
    : QDialog(parent),
      ledger_(ledger),
      amount_(ledger.bookings().at(booking).entry.booking.amount),
      suggestions_(ledger.suggestions(booking)),
      table_(new QTableWidget(0, 2, this)),
      problem_(new QLabel(this)),
      unassign_(new QPushButton(QStringLiteral("Zuordnung &aufheben"), this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    const payments::LedgerBooking &entry = ledger.bookings().at(booking);
    setWindowTitle(QStringLiteral("Buchung zuordnen"));
    auto *info = new QLabel(bookingText(entry), this);
    // Name and purpose come from the bank statement, so anything in them that looks like markup is
    // shown as typed.
    info->setTextFormat(Qt::PlainText);
    info->setWordWrap(true);
    info->setTextInteractionFlags(Qt::TextSelectableByMouse);

    table_->setHorizontalHeaderLabels({QStringLiteral("Sponsor"), QStringLiteral("Betrag")});
    table_->horizontalHeader()->setSectionResizeMode(SponsorColumn, QHeaderView::Stretch);
    table_->verticalHeader()->hide();
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #b00020;"));
    problem_->hide();

    // What it has now, else the first suggestion, for the whole amount.
    original_ = entry.shares;
    if (!entry.shares.empty()) {
        for (const payments::Share &share : entry.shares)
            addRow(share.sponsor, share.amount);
    } else {
        // With suggestions 7 and 12 for a booking of 50,00, the dialog opens with one row: sponsor
        // 7 and 50,00. Without suggestions, sponsor 0 selects the placeholder and the amount is
        // still filled in.
        addRow(suggestions_.empty() ? 0 : suggestions_.front(), amount_);
    }

    auto *add = new QPushButton(QStringLiteral("Weiteren &Sponsor hinzufügen"), this);
    auto *remove = new QPushButton(QStringLiteral("Zeile &entfernen"), this);
    auto *rowButtons = new QHBoxLayout;
    rowButtons->addWidget(add);
    rowButtons->addWidget(remove);
    rowButtons->addStretch(1);
    // A button in the reset role triggers neither accepted nor rejected of the box, so it needs
    // its own connection below.
    buttons_->addButton(unassign_, QDialogButtonBox::ResetRole);
    addNoSponsorButton(entry);
    // Available for the two states set by hand; for the others the tooltip gives the reason.
    unassign_->setEnabled(entry.assignment == payments::Assignment::Manual
                          || entry.assignment == payments::Assignment::NoSponsorPayment);
    if (!unassign_->isEnabled())
        unassign_->setToolTip(QStringLiteral("Nur eine Zuordnung von Hand lässt sich aufheben."));

    auto *hint = new QLabel(
        suggestions_.empty()
            ? QStringLiteral("Kein Sponsor hat einen Namen wie der Auftraggeber, und der Verwendungszweck nennt "
                             "keinen seiner Läufer.")
            : QStringLiteral("Vorschläge (Name ähnlich, Läufer im Verwendungszweck genannt, dann offener Betrag "
                             "gleich) stehen in der Auswahl oben."),
        this);
    hint->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(hint);
    layout->addWidget(table_, 1);
    layout->addLayout(rowButtons);
    layout->addWidget(problem_);
    layout->addWidget(buttons_);
    resize(560, 420);

    // qOverload<> picks the addRow without arguments, which works out the remaining amount itself.
    connect(add, &QPushButton::clicked, this, qOverload<>(&AssignmentDialog::addRow));
    connect(remove, &QPushButton::clicked, this, &AssignmentDialog::removeRow);
    // Leads to this class's accept(), so OK closes the dialog only when the rows pass.
    connect(buttons_, &QDialogButtonBox::accepted, this, &AssignmentDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &AssignmentDialog::reject);
    // Calls QDialog::accept() directly: lifting an assignment must work whatever the rows hold at
    // the moment.
    connect(unassign_, &QPushButton::clicked, this, [this] {
        outcome_ = Outcome::Unassign;
        shares_.clear();
        QDialog::accept();
    });
}

void AssignmentDialog::addNoSponsorButton(const payments::LedgerBooking &entry)
{
    noSponsor_ = new QPushButton(QStringLiteral("&Keine Sponsorzahlung"), this);
    // Keeps the Enter key from pressing this button when it merely has the focus.
    noSponsor_->setAutoDefault(false);
    noSponsor_->setToolTip(QStringLiteral("Die Buchung ist kein Geld eines Sponsors (etwa eine Erstattung oder ein "
                                          "Mitgliedsbeitrag) und zählt für niemanden."));
    // Disabled when the booking is already set aside, as pressing it would change nothing.
    noSponsor_->setEnabled(entry.assignment != payments::Assignment::NoSponsorPayment);
    buttons_->addButton(noSponsor_, QDialogButtonBox::ActionRole);
    // Closes without checking the rows, like the button that lifts an assignment; the caller tells
    // the two apart by the outcome.
    connect(noSponsor_, &QPushButton::clicked, this, [this] {
        outcome_ = Outcome::NoSponsorPayment;
        shares_.clear();
        QDialog::accept();
    });
}

void AssignmentDialog::fillChoice(QComboBox *choice) const
{
    // The number 0 stands for no choice, and accept() tests for it.
    choice->addItem(QStringLiteral("– Sponsor wählen –"), 0);
    const auto text = [](const payments::SponsorAccount &account) {
        return QStringLiteral("%1 %2 (offen %3)").arg(account.number).arg(account.sponsor, EuroText(account.open()));
    };
    // Suggested sponsors appear twice, here and in the full list below, with the same number.
    // Selecting by number finds the first, which is the marked suggestion.
    for (int number : suggestions_)
        if (const payments::SponsorAccount *account = ledger_.sponsor(number))
            choice->addItem(QStringLiteral("Vorschlag: ") + text(*account), number);
    if (!suggestions_.empty())
        choice->insertSeparator(choice->count());
    for (const payments::SponsorAccount &account : ledger_.sponsors())
        choice->addItem(text(account), account.number);
}

void AssignmentDialog::addRow(int sponsor, sponsoring::Cents amount)
{
    const int row = table_->rowCount();
    table_->insertRow(row);
    auto *choice = new QComboBox(table_);
    fillChoice(choice);
    // findData gives -1 for a number not in the list; the placeholder at index 0 is selected
    // instead.
    choice->setCurrentIndex(std::max(0, choice->findData(sponsor)));
    table_->setCellWidget(row, SponsorColumn, choice);
    // Grouped as everywhere in the payments ("1.000,00"); ParseAmount reads it back.
    auto *item = new QTableWidgetItem(amount != 0 ? documents::FormatEuro(amount).chopped(2) : QString());
    // Right-aligned so that the amounts line up. An amount of 0 was left as an empty cell, which
    // together with no sponsor makes a row accept() skips.
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table_->setItem(row, AmountColumn, item);
}

void AssignmentDialog::addRow()
{
    // The new row gets what the others leave of the booking.
    sponsoring::Cents rest = amount_;
    // For a booking of 50,00 with one row at 30,00, 5000 minus 3000 cents leaves 2000, so the new
    // row starts at 20,00. A text that cannot be read as an amount counts as 0 here; accept() is
    // what refuses it.
    for (int row = 0; row < table_->rowCount(); ++row)
        if (const QTableWidgetItem *item = table_->item(row, AmountColumn))
            rest -= sponsoring::ParseAmount(item->text().trimmed()).value_or(0);
    addRow(0, rest);
}

void AssignmentDialog::removeRow()
{
    // The last row stays, so there is one left to fill in.
    if (table_->rowCount() <= 1)
        return;
    // currentRow() is -1 when no cell is current; the bottom row goes then.
    const int row = table_->currentRow() >= 0 ? table_->currentRow() : table_->rowCount() - 1;
    table_->removeRow(row);
}

// addRow puts a combo box into each row it inserts, so callers use the result without a null
// check.
QComboBox *AssignmentDialog::sponsorChoice(int row) const
{
    return qobject_cast<QComboBox *>(table_->cellWidget(row, SponsorColumn));
}

// Fills a row as if by hand, adding blank rows until it exists: row 2 in a table with one row adds
// two. The amount goes in unchecked, since accept() reads it.
void AssignmentDialog::setShare(int row, int sponsor, const QString &amount)
{
    while (table_->rowCount() <= row)
        addRow(0, 0);
    QComboBox *choice = sponsorChoice(row);
    choice->setCurrentIndex(std::max(0, choice->findData(sponsor)));
    table_->item(row, AmountColumn)->setText(amount);
}

// Shows the problem in the dialog and does not close it, so the entries remain for correction.
void AssignmentDialog::refuse(const QString &message)
{
    problem_->setText(message);
    problem_->show();
}

// Reads the rows from top to bottom and stops at the first problem. Only when all of them pass are
// outcome_ and shares_ set, so a refused attempt leaves both as they were.
void AssignmentDialog::accept()
{
    std::vector<payments::Share> shares;
    for (int row = 0; row < table_->rowCount(); ++row) {
        const int sponsor = sponsorChoice(row)->currentData().toInt();
        const QString text = table_->item(row, AmountColumn)->text().trimmed();
        // A row with neither sponsor nor amount is ignored; an amount without a sponsor is
        // refused.
        if (sponsor == 0 && text.isEmpty())
            continue;
        if (sponsor == 0)
            return refuse(QStringLiteral("In Zeile %1 ist kein Sponsor gewählt.").arg(row + 1));
        // Money taken back is shared out as a negative amount; its sign may be typed or left out.
        const bool takenBack = amount_ < 0;
        // For a booking of -20,00 both "20,00" and "-20,00" are parsed as 20,00 and negated below
        // to -2000 cents. For other bookings the text goes to ParseAmount with its sign.
        const std::optional<sponsoring::Cents> amount = sponsoring::ParseAmount(
            takenBack && text.startsWith(u'-') ? QStringView(text).sliced(1) : QStringView(text));
        if (!amount)
            return refuse(
                QStringLiteral("\"%1\" in Zeile %2 ist kein Betrag. Bitte wie 12,50 eingeben.").arg(text).arg(row + 1));
        shares.push_back({sponsor, takenBack ? -*amount : *amount});
    }
    try {
        // Checks the shares together against the booking's amount. Its message is shown in the
        // dialog, where the user can still correct the rows.
        payments::CheckShares(shares, amount_);
    } catch (const platform::AppError &error) {
        return refuse(error.message());
    }
    // Compared in sponsor order, so swapping two rows is no change. Sorting is done on copies, and
    // shares_ keeps the order of the rows.
    const auto bySponsor = [](const payments::Share &a, const payments::Share &b) { return a.sponsor < b.sponsor; };
    std::vector<payments::Share> before = original_;
    std::vector<payments::Share> after = shares;
    std::sort(before.begin(), before.end(), bySponsor);
    std::sort(after.begin(), after.end(), bySponsor);
    // A suggestion that was only filled in is not part of original_, so confirming it untouched
    // still counts as Assign.
    outcome_ = after == before ? Outcome::Unchanged : Outcome::Assign;
    shares_ = std::move(shares);
    QDialog::accept();
}

} // namespace app
