#include "payments/paymenttables.h"

#include "output/csvfile.h"
#include "output/textfile.h"
#include "platform/errors.h"
#include "platform/process.h"
#include "platform/system.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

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
    const Booking *booking;
    sponsoring::Cents amount;
    int sponsor; // 0: none
    Assignment assignment;
};

template <typename Take>
void forEachBookingLine(const Ledger &ledger, Take &&take)
{
    for (const LedgerBooking &b : ledger.bookings()) {
        const Booking &booking = b.entry.booking;
        if (b.shares.empty())
            take(BookingLine{&booking, booking.amount, 0, b.assignment});
        for (const Share &share : b.shares)
            take(BookingLine{&booking, share.amount, share.sponsor, b.assignment});
    }
}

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
                        guarded(AssignmentText(line.assignment))});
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
    for (const sponsoring::NamedBytes &file : EncodePaymentsCsv(ledger))
        staged.push_back(std::make_unique<output::StagedFile>(file.bytes, dir.filePath(file.fileName)));
    return staged;
}

namespace {

// Excel's limit for the text of one cell.
constexpr qsizetype MaxCellText = 32767;

platform::FileCreateError workbookFailure(const QString &cause)
{
    return platform::FileCreateError(QStringLiteral("Die Arbeitsmappe kann nicht erstellt werden. %1").arg(cause));
}

void check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        throw workbookFailure(QString::fromUtf8(lxw_strerror(error)));
}

struct Formats {
    lxw_format *bold = nullptr;
    lxw_format *euro = nullptr;
    lxw_format *date = nullptr;
};

// One sheet, written row by row; column widths follow the longest text shown, within bounds.
class Sheet {
public:
    Sheet(lxw_workbook *book, const char *name, const QStringList &header, const Formats &formats)
        : sheet_(workbook_add_worksheet(book, name)),
          formats_(formats),
          widths_(std::size_t(header.size()), 8)
    {
        if (!sheet_)
            throw workbookFailure(QStringLiteral("Tabellenblatt"));
        for (qsizetype c = 0; c < header.size(); ++c)
            text(lxw_col_t(c), header[c], formats_.bold);
        worksheet_freeze_panes(sheet_, 1, 0);
    }

    void nextRow() { ++row_; }

    void text(lxw_col_t column, const QString &value, lxw_format *format = nullptr)
    {
        // A NUL would end the C string early and lose the rest silently.
        QString shown = value.left(MaxCellText);
        shown.replace(QChar(u'\0'), QChar(QChar::ReplacementCharacter));
        check(worksheet_write_string(sheet_, row_, column, shown.toUtf8().constData(), format));
        widen(column, shown.size() + 2);
    }

    void number(lxw_col_t column, qint64 value)
    {
        check(worksheet_write_number(sheet_, row_, column, double(value), nullptr));
        widen(column, QString::number(value).size() + 2);
    }

    void euros(lxw_col_t column, sponsoring::Cents cents)
    {
        check(worksheet_write_number(sheet_, row_, column, double(cents) / 100.0, formats_.euro));
        widen(column, QString::number(cents).size() + 6);
    }

    void date(lxw_col_t column, const QDate &day)
    {
        lxw_datetime when{day.year(), day.month(), day.day(), 0, 0, 0.0};
        check(worksheet_write_datetime(sheet_, row_, column, &when, formats_.date));
        widen(column, 12);
    }

    void finish()
    {
        for (std::size_t c = 0; c < widths_.size(); ++c)
            check(worksheet_set_column(sheet_, lxw_col_t(c), lxw_col_t(c), double(std::min<qsizetype>(widths_[c], 60)),
                                       nullptr));
    }

private:
    void widen(lxw_col_t column, qsizetype width) { widths_[column] = std::max(widths_[column], width); }

    lxw_worksheet *sheet_;
    Formats formats_;
    std::vector<qsizetype> widths_;
    lxw_row_t row_ = 0;
};

void writeSheets(lxw_workbook *book, const Ledger &ledger)
{
    Formats formats{workbook_add_format(book), workbook_add_format(book), workbook_add_format(book)};
    if (!formats.bold || !formats.euro || !formats.date)
        throw workbookFailure(QStringLiteral("Format"));
    format_set_bold(formats.bold);
    format_set_num_format(formats.euro, "#,##0.00\\ \"\xE2\x82\xAC\"");
    format_set_num_format(formats.date, "dd.mm.yyyy");

    Sheet sponsors(book, "Zahlungen", kSponsorHeader, formats);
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
    sponsors.finish();

    Sheet bookings(book, "Buchungen", kBookingHeader, formats);
    forEachBookingLine(ledger, [&bookings](const BookingLine &line) {
        const Booking &b = *line.booking;
        bookings.nextRow();
        bookings.date(0, b.date);
        bookings.euros(1, line.amount);
        bookings.text(2, b.name);
        bookings.text(3, b.iban);
        bookings.text(4, b.text);
        if (line.sponsor > 0)
            bookings.number(5, line.sponsor);
        bookings.text(6, AssignmentText(line.assignment));
    });
    bookings.finish();
}

} // namespace

QByteArray EncodePaymentsWorkbook(const Ledger &ledger)
{
    // libxlsxwriter writes numbers with printf: in a German locale 0.5 would become "0,5" and
    // the workbook unreadable.
    const platform::ThreadCLocale numbers;
    QTemporaryDir folder;
    if (!folder.isValid())
        throw workbookFailure(folder.errorString());
    const QString name = folder.filePath(QStringLiteral("zahlungen.xlsx"));
    const std::string path = platform::nativeName(name);
    std::string tmp = platform::nativeName(folder.path());
    lxw_workbook_options options{};
    options.tmpdir = tmp.data();
    lxw_workbook *book = workbook_new_opt(path.c_str(), &options);
    if (!book)
        throw workbookFailure(QStringLiteral("Speicher"));
    try {
        writeSheets(book, ledger);
    } catch (...) {
        workbook_close(book); // frees it; the half-made file goes with the folder
        throw;
    }
    check(workbook_close(book));
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw workbookFailure(file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw workbookFailure(file.errorString());
    return bytes;
}

std::unique_ptr<output::StagedFile> StagePaymentsWorkbook(const Ledger &ledger, const QString &fileName)
{
    return std::make_unique<output::StagedFile>(EncodePaymentsWorkbook(ledger), fileName);
}

} // namespace payments
