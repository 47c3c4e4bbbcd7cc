/*
 * Takes in cash payments one after another. The seams supply the sponsors, the search narrows them
 * to shown_, a list of indexes into sponsors_, and the rows of matches_ run parallel to it, so
 * chosen() can lead from a row back to a sponsor. A payment that was stored is kept in made_, from
 * whose end undoLast takes it back. After both, the sponsors are loaded again, as the open amounts
 * have changed. Building the sponsor list and searching it are free functions that need no
 * widgets.
 */
#include "app/cashpaymentdialog.h"

#include "app/errordisplay.h"
#include "app/paymentsdialog.h"
#include "payments/matching.h"
#include "platform/errors.h"
#include "sponsoring/money.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPair>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

// Gives one entry per account of the ledger, in the ledger's order, and adds the runners from the
// settlement's pledges. The two are joined by the exact texts of sponsor and address; an account
// without a matching pledge gets an empty runners text.
std::vector<CashSponsor> CashSponsors(const sponsoring::Settlement &settlement, const payments::Ledger &ledger)
{
    // Points into the settlement, which must stay unchanged while this function runs.
    QHash<int, const sponsoring::ParticipantResult *> participantOf;
    for (const sponsoring::ParticipantResult &participant : settlement.participants)
        participantOf.insert(participant.number, &participant);
    QHash<QPair<QString, QString>, QStringList> runnersOf;
    for (const sponsoring::PledgeResult &result : settlement.pledges) {
        // The outer trim removes the space left when one of the names is missing. If both are, the
        // start number stands in, such as "Startnummer 12".
        QString runner = (result.firstName.trimmed() + u' ' + result.name.trimmed()).trimmed();
        if (runner.isEmpty())
            runner = QStringLiteral("Startnummer %1").arg(result.pledge.number);
        if (const sponsoring::ParticipantResult *participant = participantOf.value(result.pledge.number);
            participant && !participant->className.trimmed().isEmpty())
            runner += QStringLiteral(" (%1)").arg(participant->className.trimmed());
        // A runner with several pledges from one sponsor is listed once. Two runners with the same
        // name and class also become one entry.
        QStringList &runners = runnersOf[{result.pledge.sponsor, result.pledge.address}];
        if (!runners.contains(runner))
            runners.append(runner);
    }
    std::vector<CashSponsor> sponsors;
    sponsors.reserve(ledger.sponsors().size());
    for (const payments::SponsorAccount &account : ledger.sponsors())
        sponsors.push_back({account.number, account.sponsor,
                            runnersOf.value({account.sponsor, account.address}).join(QStringLiteral(", ")),
                            account.open()});
    return sponsors;
}

// Returns positions in sponsors, not sponsor numbers. An empty search finds nobody rather than
// everybody.
std::vector<std::size_t> FindCashSponsors(const std::vector<CashSponsor> &sponsors, const QString &query)
{
    std::vector<std::size_t> found;
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return found;
    bool isNumber = false;
    const int number = trimmed.toInt(&isNumber);
    // The exact number comes first, because the dialog preselects the first match: "1" finds 1,
    // then 10 and 12. With "012" the exact search still finds 12, but no number starts with that
    // text. Zero and negative numbers go on to the search by name.
    if (isNumber && number > 0) {
        for (std::size_t i = 0; i < sponsors.size(); ++i) {
            if (sponsors[i].number == number)
                found.push_back(i);
        }
        for (std::size_t i = 0; i < sponsors.size(); ++i) {
            if (sponsors[i].number != number && QString::number(sponsors[i].number).startsWith(trimmed))
                found.push_back(i);
        }
        return found;
    }
    const QStringList wanted = payments::NameWords(trimmed);
    // Without this, a search that yields no words would match every sponsor, as all_of is true for
    // an empty list.
    if (wanted.isEmpty())
        return found;
    for (std::size_t i = 0; i < sponsors.size(); ++i) {
        const QStringList words = payments::NameWords(sponsors[i].sponsor + u' ' + sponsors[i].runners);
        // Each wanted word must begin some word of the sponsor or the runners, in whatever order:
        // "be an" finds the words "anton" and "berg". This way a parent can be found through the
        // child's name.
        const bool all = std::all_of(wanted.begin(), wanted.end(), [&words](const QString &w) {
            return std::any_of(words.begin(), words.end(), [&w](const QString &word) { return word.startsWith(w); });
        });
        if (all)
            found.push_back(i);
    }
    return found;
}

namespace {

QString sponsorLine(const CashSponsor &sponsor)
{
    QString line = QStringLiteral("%1 %2").arg(sponsor.number).arg(sponsor.sponsor);
    if (!sponsor.runners.isEmpty())
        line += QStringLiteral(" – für ") + sponsor.runners;
    // An overpaid sponsor has a negative open amount and is shown with zero.
    return line + QStringLiteral(" – offen ") + EuroText(std::max<sponsoring::Cents>(sponsor.open, 0));
}

} // namespace

CashPaymentDialog::CashPaymentDialog(Seams seams, ErrorDisplay &errors, QWidget *parent)
    : QDialog(parent),
      seams_(std::move(seams)),
      errors_(errors),
      search_(new QLineEdit(this)),
      matches_(new QListWidget(this)),
      amount_(new QLineEdit(this)),
      date_(new QDateEdit(QDate::currentDate(), this)),
      receivedBy_(new QLineEdit(this)),
      enter_(new QPushButton(QStringLiteral("&Erfassen"), this)),
      undo_(new QPushButton(QStringLiteral("Letzte Eingabe zurücknehmen (Strg+Z)"), this)),
      entries_(new QListWidget(this)),
      message_(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Barzahlung erfassen"));
    search_->setPlaceholderText(QStringLiteral("Sponsornummer, Name des Sponsors oder des Läufers"));
    date_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    date_->setCalendarPopup(true);
    receivedBy_->setPlaceholderText(QStringLiteral("z. B. Klasse 4a"));
    receivedBy_->setMaxLength(int(payments::MaxReceivedByCharacters));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    // Return in a field triggers this button. The other buttons have autoDefault off, so they do
    // not take over that role when they get the focus.
    enter_->setDefault(true);
    undo_->setAutoDefault(false);
    undo_->setEnabled(false);

    auto *form = new QFormLayout;
    auto *searchLabel = new QLabel(QStringLiteral("&Sponsor suchen:"), this);
    searchLabel->setBuddy(search_);
    form->addRow(searchLabel, search_);
    form->addRow(QString(), matches_);
    auto *amountLabel = new QLabel(QStringLiteral("&Betrag (€):"), this);
    amountLabel->setBuddy(amount_);
    form->addRow(amountLabel, amount_);
    auto *dateLabel = new QLabel(QStringLiteral("&Datum:"), this);
    dateLabel->setBuddy(date_);
    form->addRow(dateLabel, date_);
    auto *byLabel = new QLabel(QStringLiteral("&angenommen von:"), this);
    byLabel->setBuddy(receivedBy_);
    form->addRow(byLabel, receivedBy_);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(enter_);
    buttons->addWidget(undo_);
    buttons->addStretch(1);
    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close->button(QDialogButtonBox::Close)->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(message_);
    layout->addWidget(new QLabel(QStringLiteral("Erfasst:"), this));
    layout->addWidget(entries_, 1);
    layout->addWidget(close);
    resize(620, 560);

    connect(search_, &QLineEdit::textChanged, this, &CashPaymentDialog::showMatches);
    connect(matches_, &QListWidget::currentRowChanged, this, &CashPaymentDialog::sponsorChosen);
    connect(enter_, &QPushButton::clicked, this, [this] { enter(); });
    connect(undo_, &QPushButton::clicked, this, [this] { undoLast(); });
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    installEventFilter(this);
    // Key presses go to the focused widget first, and a line edit would use Strg+Z for its own
    // text. The loop reaches only children that exist by now, so it has to follow the creation of
    // the widgets.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    refreshSponsors();
}

bool CashPaymentDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Strg+Z takes back an entry, not the typing in a field.
        if (key->matches(QKeySequence::Undo)) {
            // The key is consumed even when there is nothing to take back.
            undoLast();
            return true;
        }
        // Arrow keys in the search field move through the sponsors found.
        if (watched == search_ && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && matches_->count() > 0) {
            // Stops at both ends: with three rows, Down on row 2 stays on 2. The focus remains in
            // the search field, and if the row does not change, no signal is sent and an amount
            // typed by hand survives.
            const int row =
                std::clamp(matches_->currentRow() + (key->key() == Qt::Key_Down ? 1 : -1), 0, matches_->count() - 1);
            matches_->setCurrentRow(row);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CashPaymentDialog::refreshSponsors()
{
    // If the seam throws, sponsors_ keeps its former list. showMatches must follow, since shown_
    // holds indexes into the list just replaced.
    RunHandler(errors_, [this] { sponsors_ = seams_.sponsors ? seams_.sponsors() : std::vector<CashSponsor>(); });
    showMatches();
}

void CashPaymentDialog::showMatches()
{
    // Clearing and filling the list would call sponsorChosen while rows and shown_ do not match
    // yet. The signals are held back and it is called once at the end.
    const QSignalBlocker blocker(matches_);
    matches_->clear();
    shown_ = FindCashSponsors(sponsors_, search_->text());
    for (const std::size_t i : shown_)
        matches_->addItem(sponsorLine(sponsors_[i]));
    if (!shown_.empty())
        matches_->setCurrentRow(0);
    sponsorChosen();
}

// The pointer leads into sponsors_ and is good only until refreshSponsors replaces that list. It
// is null when no row is selected.
const CashSponsor *CashPaymentDialog::chosen() const
{
    const int row = matches_->currentRow();
    if (row < 0 || std::size_t(row) >= shown_.size())
        return nullptr;
    return &sponsors_[shown_[std::size_t(row)]];
}

// Replaces whatever was typed in the amount field. It is left empty if no sponsor is chosen or
// nothing is open, so an amount must then be typed.
void CashPaymentDialog::sponsorChosen()
{
    const CashSponsor *sponsor = chosen();
    // What is still open is what the envelope most likely holds.
    amount_->setText(sponsor && sponsor->open > 0 ? sponsoring::FormatCents(sponsor->open) : QString());
}

// Returns true only if the payment was stored. On failure the fields keep their contents for
// another try.
bool CashPaymentDialog::enter()
{
    const CashSponsor *sponsor = chosen();
    if (!sponsor) {
        message_->setText(QStringLiteral("Bitte zuerst den Sponsor suchen und auswählen."));
        search_->setFocus();
        return false;
    }
    const sponsoring::AmountReading amount = sponsoring::ReadAmount(amount_->text().trimmed());
    // Two different failures: text that cannot be read, for which the reading gives the reason,
    // and a readable amount of zero.
    if (!amount.cents || *amount.cents == 0) {
        message_->setText(amount.cents ? QStringLiteral("Der Betrag muss über 0,00 € liegen.")
                                       : QStringLiteral("\"%1\" ist kein gültiger Betrag: %2.")
                                             .arg(amount_->text().trimmed(), amount.problem));
        amount_->setFocus();
        return false;
    }
    payments::CashPayment payment;
    payment.sponsor = sponsor->number;
    payment.amount = *amount.cents;
    payment.date = date_->date();
    payment.receivedBy = receivedBy_->text().trimmed();
    // Put together now, so that nothing after storing needs the pointer into sponsors_.
    const QString sponsorText = QStringLiteral("%1 %2").arg(sponsor->number).arg(sponsor->sponsor);
    bool stored = false;
    RunHandler(errors_, [&] {
        // An exception from the seam skips both the entry in made_ and the flag below, so the two
        // agree. The returned payment is kept rather than the local one, because undoLast needs
        // its id.
        made_.push_back(seams_.add(payment));
        stored = true;
    });
    if (!stored)
        return false;
    message_->setText(QStringLiteral("Erfasst: %1 von %2.").arg(EuroText(payment.amount), sponsorText));
    // The next envelope: a new search, the same date and receiver.
    search_->clear();
    // Loads the open amounts after this payment. It comes before showEntries, which looks up the
    // names in sponsors_.
    refreshSponsors();
    showEntries();
    search_->setFocus();
    return true;
}

// Takes back only payments entered in this dialog, the newest first; repeated calls work back to
// the first one. If removing fails, made_ stays as it is and the step can be repeated.
bool CashPaymentDialog::undoLast()
{
    if (made_.empty())
        return false;
    bool done = false;
    RunHandler(errors_, [&] {
        seams_.remove(made_.back().id);
        done = true;
    });
    if (!done)
        return false;
    // Copied because pop_back destroys the element that the message still needs.
    const payments::CashPayment gone = made_.back();
    made_.pop_back();
    message_->setText(
        QStringLiteral("Zurückgenommen: %1 von Sponsor %2.").arg(EuroText(gone.amount)).arg(gone.sponsor));
    refreshSponsors();
    showEntries();
    return true;
}

void CashPaymentDialog::showEntries()
{
    entries_->clear();
    // Newest first, so the top line is the one undoLast would take back.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        const auto sponsor = std::find_if(sponsors_.begin(), sponsors_.end(),
                                          [it](const CashSponsor &s) { return s.number == it->sponsor; });
        // A sponsor no longer in the list is shown by number alone.
        const QString who = sponsor == sponsors_.end() ? QString::number(it->sponsor)
                                                       : QStringLiteral("%1 %2").arg(it->sponsor).arg(sponsor->sponsor);
        QString line = QStringLiteral("%1 – %2 – %3")
                           .arg(it->date.toString(QStringLiteral("dd.MM.yyyy")), who, EuroText(it->amount));
        if (!it->receivedBy.isEmpty())
            line += QStringLiteral(" – angenommen von ") + it->receivedBy;
        entries_->addItem(line);
    }
    undo_->setEnabled(!made_.empty());
}

} // namespace app
