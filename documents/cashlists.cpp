/*
 * Works out which amounts are still open per class, runner and sponsor, and draws them as tables
 * to tick off. CashLists first spreads each account's payments over its pledges, then gathers the
 * rows in ordered maps, and last sorts the runners and groups them by class. RenderCashLists takes
 * the finished lists, lets paginate cut each into pages and hands these to drawPage one by one.
 * Pages only point into the lists, so the lists must stay unchanged until drawing is done.
 */
#include "documents/cashlists.h"

#include "documents/money.h"
#include "documents/pdfdocument.h"
#include "platform/collation.h"
#include "platform/errors.h"

#include <QHash>
#include <QPair>
#include <QPen>

#include <algorithm>
#include <map>

namespace documents {

// Adds up the open amounts of all rows; drawPage prints the sum below the table on the last page
// of the class.
sponsoring::Cents CashListClass::open() const
{
    sponsoring::Cents sum = 0;
    for (const CashListRunner &runner : runners)
        for (const CashListSponsor &sponsor : runner.sponsors)
            sum += sponsor.open;
    return sum;
}

namespace {

// Serves both as the label CashLists gives the last list and as the value by which drawPage picks
// the heading.
const QString kWithoutClass = QStringLiteral("ohne Klasse");

// Collation keys are kept as bytes, so each is computed once per runner and not again in every
// comparison of the sort.
struct RunnerKey {
    QByteArray surname;
    QByteArray firstName;
    int number = 0;
};

} // namespace

std::vector<CashListClass> CashLists(const sponsoring::Settlement &settlement, const payments::Ledger &ledger,
                                     const platform::Collator &collator)
{
    // Pledges carry no sponsor number, so the account is found by the exact name and address.
    QHash<QPair<QString, QString>, const payments::SponsorAccount *> accountOf;
    for (const payments::SponsorAccount &account : ledger.sponsors())
        accountOf.insert({account.sponsor, account.address}, &account);
    QHash<int, const sponsoring::ParticipantResult *> participantOf;
    for (const sponsoring::ParticipantResult &participant : settlement.participants)
        participantOf.insert(participant.number, &participant);

    // What each sponsor has paid is used up pledge by pledge, in the list's order.
    QHash<int, sponsoring::Cents> unused;
    // Starts at the whole sum paid and shrinks with each pledge it covers.
    for (const payments::SponsorAccount &account : ledger.sponsors())
        unused.insert(account.number, account.paid);
    // By start number, then sponsor number.
    std::map<int, std::map<int, CashListSponsor>> owed;
    // The order of this loop decides which runner's row counts as paid, so the pledges must not be
    // sorted beforehand.
    for (const sponsoring::PledgeResult &result : settlement.pledges) {
        const payments::SponsorAccount *account = accountOf.value({result.pledge.sponsor, result.pledge.address});
        if (!account)
            continue; // a sponsor without a number: no event, nothing to collect against
        // A reference, so that the subtraction below is still in effect at the sponsor's next
        // pledge.
        sponsoring::Cents &left = unused[account->number];
        // With 1500 paid and two pledges of 1000 each, the first is covered in full and leaves
        // 500; the second is covered by 500 and stays open with 500. Anything paid beyond all
        // pledges simply remains in left. The clamp needs an amount that is not below 0.
        const sponsoring::Cents covered = std::clamp<sponsoring::Cents>(left, 0, result.amount);
        left -= covered;
        // The first access creates a row with zero amounts. Several pledges of one sponsor for the
        // same runner add up in one row.
        CashListSponsor &row = owed[result.pledge.number][account->number];
        row.number = account->number;
        row.sponsor = account->sponsor;
        row.owed += result.amount;
        row.open += result.amount - covered;
    }

    std::map<QByteArray, CashListClass> classes; // by collation key; "ohne Klasse" apart
    CashListClass without{kWithoutClass, {}};
    std::vector<std::pair<RunnerKey, CashListRunner>> runners;
    std::vector<QString> classOfRunner;
    // The maps run by start number and, within a runner, by sponsor number, which gives the
    // sponsors their final order without a sort.
    for (auto &[number, sponsors] : owed) {
        CashListRunner runner;
        runner.number = number;
        for (auto &[sponsorNumber, row] : sponsors) {
            if (row.open > 0)
                runner.sponsors.push_back(std::move(row));
        }
        // Everything for this runner is paid, so neither the runner nor, if there is no other, the
        // class appears.
        if (runner.sponsors.empty())
            continue;
        // Stays empty for a start number without a participant; the runner then has no name either
        // and ends up in the list without a class.
        QString className;
        if (const sponsoring::ParticipantResult *participant = participantOf.value(number)) {
            runner.name = participant->name.trimmed();
            runner.firstName = participant->firstName.trimmed();
            className = participant->className.trimmed();
        }
        // The key must be built before the runner is moved away in the next statement, as it reads
        // the names.
        RunnerKey key{collator.sortKey(runner.name), collator.sortKey(runner.firstName), number};
        runners.emplace_back(std::move(key), std::move(runner));
        classOfRunner.push_back(className);
    }
    // Positions are sorted in place of the runners, because runners and classOfRunner belong
    // together by index and would come apart if only one were reordered.
    std::vector<std::size_t> order(runners.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&runners](std::size_t a, std::size_t b) {
        const RunnerKey &x = runners[a].first;
        const RunnerKey &y = runners[b].first;
        // The start number settles equal names, so the order does not depend on the sort's
        // handling of ties.
        return std::tie(x.surname, x.firstName, x.number) < std::tie(y.surname, y.firstName, y.number);
    });
    for (const std::size_t i : order) {
        const QString &className = classOfRunner[i];
        if (className.isEmpty()) {
            without.runners.push_back(std::move(runners[i].second));
            continue;
        }
        // Equal under the collation but spelt differently ("4A", "4a") stay apart.
        QByteArray key = collator.sortKey(className);
        // The collation key stands first and decides the order of the classes; the spelling after
        // the zero byte only separates labels that collate alike.
        key.append('\0');
        key.append(className.toUtf8());
        CashListClass &target = classes[key];
        target.label = className;
        // Runners arrive here already sorted, so appending keeps each class in order.
        target.runners.push_back(std::move(runners[i].second));
    }
    std::vector<CashListClass> lists;
    for (auto &[key, list] : classes)
        lists.push_back(std::move(list));
    // Added after the sorted classes, which puts it last whatever its label would collate to.
    if (!without.runners.empty())
        lists.push_back(std::move(without));
    return lists;
}

namespace {

// Positions and sizes of the table in millimetres; drawPage converts them through the PdfDocument.
constexpr double kLeft = 18;
constexpr double kRight = 192;
constexpr double kTableTop = 46;
constexpr double kRowHeight = 7;
constexpr double kTableBottom = 270;
// The header row takes one row height off the space: (270 - 46 - 7) / 7 gives 31 rows.
constexpr int kRowsPerPage = int((kTableBottom - kTableTop - kRowHeight) / kRowHeight);

struct Column {
    double left;
    double width;
    int alignment;
};
const Column kRunner{kLeft, 50, Qt::AlignLeft};
const Column kNumber{kLeft + 51, 11, Qt::AlignRight};
const Column kSponsor{kLeft + 64, 48, Qt::AlignLeft};
const Column kOwed{kLeft + 113, 20, Qt::AlignRight};
const Column kOpen{kLeft + 134, 20, Qt::AlignRight};
// Takes what is left up to the right margin: from 174 to 192, so 18 mm.
const Column kTick{kLeft + 156, kRight - kLeft - 156, Qt::AlignHCenter};

// A runner's rows on one page; the runner is named on the first row of each page it is on.
struct PageRows {
    const CashListRunner *runner;
    std::size_t first;
    std::size_t count;
};
using Page = std::vector<PageRows>;

// Cuts a class into pages of at most kRowsPerPage rows, where used counts the rows on the current
// page. There is at least one page, even for a list without runners.
std::vector<Page> paginate(const CashListClass &list)
{
    std::vector<Page> pages(1);
    int used = 0;
    for (const CashListRunner &runner : list.runners) {
        // With 28 rows used, a runner with 5 sponsors moves to a new page, since 33 is over 31.
        // One with 40 would not fit on any page, so the rows start right here and are split 3, 31
        // and 6.
        const int rows = int(runner.sponsors.size());
        // A runner goes to a fresh page when the rows do not fit below but would on one.
        if (used > 0 && used + rows > kRowsPerPage && rows <= kRowsPerPage) {
            pages.emplace_back();
            used = 0;
        }
        std::size_t done = 0;
        while (done < runner.sponsors.size()) {
            // Checked before rows are taken, so a page is opened only when there is a row to put
            // on it, and take is at least 1.
            if (used == kRowsPerPage) {
                pages.emplace_back();
                used = 0;
            }
            const std::size_t take =
                std::min<std::size_t>(runner.sponsors.size() - done, std::size_t(kRowsPerPage - used));
            pages.back().push_back({&runner, done, take});
            done += take;
            used += int(take);
        }
    }
    return pages;
}

// Gives the surname, a comma and the first name with the start number in brackets; a single known
// name stands without the comma, and with neither the start number alone identifies the runner.
QString runnerText(const CashListRunner &runner)
{
    const QString name = OneLine(runner.name).trimmed();
    const QString firstName = OneLine(runner.firstName).trimmed();
    QString text = name.isEmpty() || firstName.isEmpty() ? (name + firstName) : name + QStringLiteral(", ") + firstName;
    if (text.isEmpty())
        return QStringLiteral("Startnummer %1").arg(runner.number);
    return text + QStringLiteral(" (%1)").arg(runner.number);
}

void cell(PdfDocument &pdf, const Column &column, double top, const QString &text, const QFont &font)
{
    DrawFitted(pdf.painter(), pdf.mmRect(column.left, top, column.width, kRowHeight), text, font, font.pointSizeF(), 6,
               column.alignment | Qt::AlignVCenter);
}

// Draws one page from top to bottom; index counts from 0 within the class, and count is the number
// of pages of that class, not of the whole document.
void drawPage(PdfDocument &pdf, const CashListClass &list, const Page &page, std::size_t index, std::size_t count,
              const QString &title, bool last)
{
    QPainter &painter = pdf.painter();
    painter.setPen(kMuted);
    DrawFitted(painter, pdf.mmRect(kLeft, 14, kRight - kLeft, 6), OneLine(title).trimmed(), DocumentFont(10), 10, 6,
               Qt::AlignLeft | Qt::AlignVCenter);
    painter.setPen(kPrimary);
    const QString heading = list.label == kWithoutClass ? QStringLiteral("Kassenliste ohne Klasse")
                                                        : QStringLiteral("Kassenliste Klasse ") + OneLine(list.label);
    DrawFitted(painter, pdf.mmRect(kLeft, 21, kRight - kLeft, 10), heading, DocumentFont(18, true), 18, 9,
               Qt::AlignLeft | Qt::AlignVCenter);
    painter.setPen(kInk);
    DrawWrapped(painter, pdf.mmRect(kLeft, 32, kRight - kLeft, 10), DocumentFont(9),
                QStringLiteral("Bitte abhaken, was in bar eingegangen ist, und die Liste mit dem Geld abgeben. "
                               "Aufgeführt ist nur, was noch offen ist."),
                Qt::AlignLeft);

    const QFont bold = DocumentFont(9.5, true);
    const QFont plain = DocumentFont(9.5);
    painter.setPen(kInk);
    cell(pdf, kRunner, kTableTop, QStringLiteral("Läufer/in (Startnr.)"), bold);
    cell(pdf, kNumber, kTableTop, QStringLiteral("Nr"), bold);
    cell(pdf, kSponsor, kTableTop, QStringLiteral("Sponsor"), bold);
    cell(pdf, kOwed, kTableTop, QStringLiteral("Betrag"), bold);
    cell(pdf, kOpen, kTableTop, QStringLiteral("Offen"), bold);
    cell(pdf, kTick, kTableTop, QStringLiteral("erhalten"), DocumentFont(8, true));
    painter.setPen(QPen(kPrimary, pdf.mm(0.4)));
    painter.drawLine(QPointF(pdf.mm(kLeft), pdf.mm(kTableTop + kRowHeight)),
                     QPointF(pdf.mm(kRight), pdf.mm(kTableTop + kRowHeight)));

    double top = kTableTop + kRowHeight;
    for (const PageRows &rows : page) {
        // Only the first runner is still at the starting height, where the header's line already
        // separates; each later one gets a thin line above.
        if (top > kTableTop + kRowHeight) {
            painter.setPen(QPen(kMuted, pdf.mm(0.15)));
            painter.drawLine(QPointF(pdf.mm(kLeft), pdf.mm(top)), QPointF(pdf.mm(kRight), pdf.mm(top)));
        }
        for (std::size_t i = 0; i < rows.count; ++i) {
            const CashListSponsor &sponsor = rows.runner->sponsors[rows.first + i];
            painter.setPen(kInk);
            if (i == 0)
                cell(pdf, kRunner, top, runnerText(*rows.runner), plain);
            cell(pdf, kNumber, top, QString::number(sponsor.number), plain);
            cell(pdf, kSponsor, top, OneLine(sponsor.sponsor).trimmed(), plain);
            cell(pdf, kOwed, top, FormatEuro(sponsor.owed), plain);
            cell(pdf, kOpen, top, FormatEuro(sponsor.open), bold);
            // The box is centred in its column and row: 6.9 mm in from the left and 1.4 mm down
            // from the top of the row.
            const double side = 4.2;
            painter.setPen(QPen(kInk, pdf.mm(0.3)));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(
                pdf.mmRect(kTick.left + (kTick.width - side) / 2, top + (kRowHeight - side) / 2, side, side));
            top += kRowHeight;
        }
    }
    painter.setPen(QPen(kPrimary, pdf.mm(0.4)));
    painter.drawLine(QPointF(pdf.mm(kLeft), pdf.mm(top)), QPointF(pdf.mm(kRight), pdf.mm(top)));
    if (last) {
        painter.setPen(kInk);
        // Spans all columns up to the right edge of the open amounts, so the total ends flush with
        // them. Below a full page it runs from 271 to 278 mm and stays clear of the page number at
        // 280.
        cell(pdf, {kLeft, kOpen.left + kOpen.width - kLeft, Qt::AlignRight}, top + 1,
             QStringLiteral("Offen zusammen: %1").arg(FormatEuro(list.open())), bold);
    }
    painter.setPen(kMuted);
    painter.setFont(DocumentFont(8));
    painter.drawText(pdf.mmRect(kLeft, 280, kRight - kLeft, 5), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Seite %1 von %2").arg(index + 1).arg(count));
}

} // namespace

QByteArray RenderCashLists(const std::vector<CashListClass> &classes, const QString &title)
{
    // Checked before the document is begun, so no PDF with an empty page is produced.
    if (classes.empty())
        throw platform::AppError(QStringLiteral("Keine Kassenlisten: Kein Sponsor hat einen offenen Betrag."));
    PdfDocument pdf(title.trimmed().isEmpty() ? QStringLiteral("Kassenlisten")
                                              : QStringLiteral("Kassenlisten – ") + title.trimmed());
    bool first = true;
    for (const CashListClass &list : classes) {
        const std::vector<Page> pages = paginate(list);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            // The flag runs across all classes, so a new page precedes every page but the very
            // first, and each class starts on its own.
            if (!first)
                pdf.newPage();
            first = false;
            drawPage(pdf, list, pages[i], i, pages.size(), title, i + 1 == pages.size());
        }
    }
    return pdf.finish();
}

} // namespace documents
