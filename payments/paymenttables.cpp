/*
 * Turns a ledger into two tables, one with a row per sponsor and one with a row per booking or
 * share, and delivers them as CSV bytes, as workbook sheets or as staged files of either. The CSV
 * path builds rows of strings first; the workbook path writes typed cells straight from the
 * ledger. Both take their headings from the same two lists and split bookings through the same
 * helper. Cells are matched to headings by position alone, so a new or moved column has to change
 * in the list, in the row builder and in the sheet writer together.
 */
#include "payments/paymenttables.h"

#include "output/csvfile.h"
#include "output/textfile.h"
#include "output/workbook.h"

#include <QDir>

#include <algorithm>

namespace payments {

namespace {

const QStringList kSponsorHeader{
    QStringLiteral("Sponsornummer"), QStringLiteral("Sponsor"), QStringLiteral("Anschrift"), QStringLiteral("Referenz"),
    QStringLiteral("Betrag"),        QStringLiteral("Bezahlt"), QStringLiteral("Offen"),     QStringLiteral("Status")};
const QStringList kBookingHeader{
    QStringLiteral("Buchungstag"), QStringLiteral("Betrag"),           QStringLiteral("Name"),
    QStringLiteral("IBAN"),        QStringLiteral("Verwendungszweck"), QStringLiteral("Sponsornummer"),
    QStringLiteral("Zuordnung")};

// One row of buchungen: a booking, or one share of a split one.
struct BookingLine {
    // Points into the ledger, so a line is good only while the ledger lives unchanged; both
    // callbacks use it at once and keep nothing of it.
    const Booking *booking;
    // For a split booking this is the share's part, not the booking's total.
    sponsoring::Cents amount;
    int sponsor; // 0: none
    QString assignment;
};

// Calls take once for a booking without shares, with its full amount and sponsor 0, otherwise once
// per share and never for the total. A booking of 50,00 with shares of 30,00 and 20,00 gives two
// lines with the same date, name and text.
template <typename Take>
void forEachBookingLine(const Ledger &ledger, Take &&take)
{
    for (const LedgerBooking &b : ledger.bookings()) {
        const Booking &booking = b.entry.booking;
        const QString assignment = ShownAssignment(b);
        if (b.shares.empty())
            take(BookingLine{&booking, booking.amount, 0, assignment});
        for (const Share &share : b.shares)
            take(BookingLine{&booking, share.amount, share.sponsor, assignment});
    }
}

// Applied to text cells only: amounts go out as FormatCents writes them, so that a negative one
// stays "-5,00".
QString guarded(const QString &text)
{
    return output::GuardFormula(text);
}

} // namespace

std::vector<QStringList> SponsorPaymentRows(const Ledger &ledger)
{
    std::vector<QStringList> rows;
    rows.reserve(ledger.sponsors().size() + 1);
    rows.push_back(kSponsorHeader);
    for (const SponsorAccount &a : ledger.sponsors())
        rows.push_back({QString::number(a.number), guarded(a.sponsor), guarded(a.address), guarded(a.reference),
                        sponsoring::FormatCents(a.amount), sponsoring::FormatCents(a.paid),
                        sponsoring::FormatCents(a.open()), guarded(PaymentStatusText(a.status))});
    return rows;
}

std::vector<QStringList> BookingRows(const Ledger &ledger)
{
    std::vector<QStringList> rows;
    rows.reserve(ledger.bookings().size() + 1);
    rows.push_back(kBookingHeader);
    forEachBookingLine(ledger, [&rows](const BookingLine &line) {
        const Booking &b = *line.booking;
        rows.push_back({b.date.toString(u"dd.MM.yyyy"), sponsoring::FormatCents(line.amount), guarded(b.name),
                        guarded(b.iban), guarded(b.text), line.sponsor > 0 ? QString::number(line.sponsor) : QString(),
                        guarded(line.assignment)});
    });
    return rows;
}

std::vector<sponsoring::NamedBytes> EncodePaymentsCsv(const Ledger &ledger)
{
    return {{QStringLiteral("zahlungen.csv"), output::EncodeCsv(SponsorPaymentRows(ledger))},
            {QStringLiteral("buchungen.csv"), output::EncodeCsv(BookingRows(ledger))}};
}

std::vector<std::unique_ptr<output::StagedFile>> StagePaymentsCsv(const Ledger &ledger, const QString &folder)
{
    std::vector<std::unique_ptr<output::StagedFile>> staged;
    const QDir dir(folder);
    // If staging the second file throws, the vector is destroyed with the first one still
    // uncommitted, so neither file appears.
    for (const sponsoring::NamedBytes &file : EncodePaymentsCsv(ledger))
        staged.push_back(std::make_unique<output::StagedFile>(file.bytes, dir.filePath(file.fileName)));
    return staged;
}

namespace {

using output::CellStyle;

// One sheet, written row by row; column widths follow the longest text shown.
class Sheet {
public:
    // Writes the header while row_ is still 0 and fixes the sheet's column count from it.
    Sheet(output::Workbook &book, const char *name, const QStringList &header)
        : sheet_(book.addSheet(name, quint16(header.size())))
    {
        for (qsizetype c = 0; c < header.size(); ++c)
            text(quint16(c), header[c], CellStyle::Bold);
        sheet_.freezeHeader();
    }

    // Has to come before the cells of each record, the first included; without it the record would
    // overwrite the header in row 0.
    void nextRow() { ++row_; }

    void text(quint16 column, const QString &value, CellStyle style = CellStyle::Plain)
    {
        sheet_.text(row_, column, value, style);
        // The width asked for stops growing at the longest text a cell can hold; 10 characters ask
        // for 12.
        sheet_.widen(column, std::min(value.size(), output::MaxCellText) + 2);
    }

    void number(quint16 column, qint64 value)
    {
        sheet_.number(row_, column, double(value));
        sheet_.widen(column, QString::number(value).size() + 2);
    }

    void euros(quint16 column, sponsoring::Cents cents)
    {
        // The cell holds euros as a number: 123456 cents become 1234.56. The width starts from the
        // digits of the cents, here 6, and adds 6 for what the euro format puts around them.
        sheet_.number(row_, column, double(cents) / 100.0, CellStyle::Euro);
        sheet_.widen(column, QString::number(cents).size() + 6);
    }

    void date(quint16 column, const QDate &day)
    {
        sheet_.date(row_, column, day, CellStyle::Date);
        sheet_.widen(column, 12);
    }

private:
    // Not owned: the workbook has to outlive this object.
    output::WorkbookSheet &sheet_;
    quint32 row_ = 0;
};

void writeSheets(output::Workbook &book, const Ledger &ledger)
{
    Sheet sponsors(book, "Zahlungen", kSponsorHeader);
    for (const SponsorAccount &a : ledger.sponsors()) {
        sponsors.nextRow();
        sponsors.number(0, a.number);
        sponsors.text(1, a.sponsor);
        sponsors.text(2, a.address);
        sponsors.text(3, a.reference);
        sponsors.euros(4, a.amount);
        sponsors.euros(5, a.paid);
        sponsors.euros(6, a.open());
        sponsors.text(7, PaymentStatusText(a.status));
    }

    Sheet bookings(book, "Buchungen", kBookingHeader);
    forEachBookingLine(ledger, [&bookings](const BookingLine &line) {
        const Booking &b = *line.booking;
        bookings.nextRow();
        bookings.date(0, b.date);
        bookings.euros(1, line.amount);
        bookings.text(2, b.name);
        bookings.text(3, b.iban);
        bookings.text(4, b.text);
        // Sponsor 0 leaves the cell empty, as the CSV row does with its empty string.
        if (line.sponsor > 0)
            bookings.number(5, line.sponsor);
        bookings.text(6, line.assignment);
    });
}

} // namespace

QByteArray EncodePaymentsWorkbook(const Ledger &ledger, const QString &fileName)
{
    // Lists the styles that Sheet uses besides Plain.
    return output::MakeWorkbook(fileName, {CellStyle::Bold, CellStyle::Euro, CellStyle::Date},
                                [&ledger](output::Workbook &book) { writeSheets(book, ledger); });
}

std::unique_ptr<output::StagedFile> StagePaymentsWorkbook(const Ledger &ledger, const QString &fileName)
{
    // Here fileName is both the name for error messages and the place the staged file is meant
    // for.
    return std::make_unique<output::StagedFile>(EncodePaymentsWorkbook(ledger, fileName), fileName);
}

} // namespace payments
