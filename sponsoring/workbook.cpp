#include "sponsoring/workbook.h"

#include "output/textfile.h"
#include "platform/errors.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <vector>

namespace sponsoring {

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

enum class Cell { Text, Number, Amount, OptionalAmount, Hundredths };

struct Column {
    QString header;
    Cell type;
};

// One sheet: typed cells, and column widths from the longest text shown, within bounds.
class SheetWriter {
public:
    SheetWriter(lxw_workbook *book, const char *name, std::vector<Column> columns, lxw_format *bold, lxw_format *euro,
                lxw_format *hundredths)
        : sheet_(workbook_add_worksheet(book, name)),
          columns_(std::move(columns)),
          euro_(euro),
          hundredths_(hundredths),
          widths_(columns_.size(), 8)
    {
        if (!sheet_)
            throw workbookFailure(QStringLiteral("Tabellenblatt"));
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            writeText(0, c, columns_[c].header, bold);
            widen(c, columns_[c].header.size() + 2);
        }
        worksheet_freeze_panes(sheet_, 1, 0);
    }

    // Values of one row: text, or a count / cents value; a missing optional amount stays empty.
    struct Value {
        QString text;
        qint64 number = 0;
        bool present = true;
    };

    void row(const std::vector<Value> &values)
    {
        ++row_;
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            const Value &v = values[c];
            const auto col = lxw_col_t(c);
            switch (columns_[c].type) {
            case Cell::Text:
                writeText(row_, c, v.text, nullptr);
                widen(c, v.text.size() + 1);
                break;
            case Cell::Number:
                check(worksheet_write_number(sheet_, row_, col, double(v.number), nullptr));
                widen(c, QString::number(v.number).size() + 2);
                break;
            case Cell::OptionalAmount:
                if (!v.present)
                    break;
                [[fallthrough]];
            case Cell::Amount:
                check(worksheet_write_number(sheet_, row_, col, double(v.number) / 100.0, euro_));
                widen(c, QString::number(v.number).size() + 6);
                break;
            case Cell::Hundredths:
                check(worksheet_write_number(sheet_, row_, col, double(v.number) / 100.0, hundredths_));
                widen(c, QString::number(v.number).size() + 3);
                break;
            }
        }
    }

    void setWidths()
    {
        for (std::size_t c = 0; c < columns_.size(); ++c)
            check(worksheet_set_column(sheet_, lxw_col_t(c), lxw_col_t(c), double(std::min<qsizetype>(widths_[c], 60)),
                                       nullptr));
    }

private:
    void writeText(lxw_row_t r, std::size_t c, const QString &text, lxw_format *format)
    {
        // A NUL would end the C string early; the rest of the text would be lost silently.
        QString shown = text.left(MaxCellText);
        shown.replace(QChar(u'\0'), QChar(0xFFFD));
        check(worksheet_write_string(sheet_, r, lxw_col_t(c), shown.toUtf8().constData(), format));
    }

    void widen(std::size_t c, qsizetype width) { widths_[c] = std::max(widths_[c], width); }

    lxw_worksheet *sheet_;
    std::vector<Column> columns_;
    lxw_format *euro_;
    lxw_format *hundredths_;
    std::vector<qsizetype> widths_;
    lxw_row_t row_ = 0;
};

using Value = SheetWriter::Value;

Value text(const QString &t)
{
    return {t, 0, true};
}

Value num(qint64 n)
{
    return {QString(), n, true};
}

void writeSheets(lxw_workbook *book, const Settlement &settlement)
{
    lxw_format *bold = workbook_add_format(book);
    lxw_format *euro = workbook_add_format(book);
    lxw_format *hundredths = workbook_add_format(book);
    if (!bold || !euro || !hundredths)
        throw workbookFailure(QStringLiteral("Format"));
    format_set_bold(bold);
    format_set_num_format(euro, "#,##0.00\\ \"\xE2\x82\xAC\"");
    format_set_num_format(hundredths, "0.00");

    SheetWriter participants(book, "Teilnehmer",
                             {{QStringLiteral("Nr"), Cell::Number},
                              {QStringLiteral("Name"), Cell::Text},
                              {QStringLiteral("Vorname"), Cell::Text},
                              {QStringLiteral("Klasse"), Cell::Text},
                              {QStringLiteral("Runden gezählt"), Cell::Number},
                              {QStringLiteral("Runden nicht gezählt"), Cell::Number},
                              {QStringLiteral("Betrag"), Cell::Amount}},
                             bold, euro, hundredths);
    for (const ParticipantResult &p : settlement.participants)
        participants.row({num(p.number), text(p.name), text(p.firstName), text(p.className), num(p.counted),
                          num(p.uncounted), num(p.amount)});
    participants.setWidths();

    SheetWriter pledges(book, "Sponsoren",
                        {{QStringLiteral("Sponsor"), Cell::Text},
                         {QStringLiteral("Nr"), Cell::Number},
                         {QStringLiteral("Name"), Cell::Text},
                         {QStringLiteral("Vorname"), Cell::Text},
                         {QStringLiteral("Runden"), Cell::Number},
                         {QStringLiteral("Betrag je Runde"), Cell::Amount},
                         {QStringLiteral("Festbetrag"), Cell::Amount},
                         {QStringLiteral("Höchstbetrag"), Cell::OptionalAmount},
                         {QStringLiteral("Betrag"), Cell::Amount}},
                        bold, euro, hundredths);
    for (const PledgeResult &r : settlement.pledges) {
        const Pledge &p = r.pledge;
        pledges.row({text(p.sponsor), num(p.number), text(r.name), text(r.firstName), num(r.counted), num(p.perLap),
                     num(p.fixed), Value{QString(), p.cap.value_or(0), p.cap.has_value()}, num(r.amount)});
    }
    pledges.setWidths();

    SheetWriter classes(book, "Klassen",
                        {{QStringLiteral("Klasse"), Cell::Text},
                         {QStringLiteral("Teilnehmer"), Cell::Number},
                         {QStringLiteral("Runden"), Cell::Number},
                         {QStringLiteral("Runden je Teilnehmer"), Cell::Hundredths},
                         {QStringLiteral("Betrag"), Cell::Amount}},
                        bold, euro, hundredths);
    for (const ClassResult &c : settlement.classes)
        classes.row(
            {text(c.label), num(c.participants), num(c.laps), num(c.lapsPerParticipantHundredths), num(c.amount)});
    classes.setWidths();
}

} // namespace

QByteArray EncodeSettlementWorkbook(const Settlement &settlement)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        throw workbookFailure(folder.errorString());
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("abrechnung.xlsx")));
    QByteArray tmp = QFile::encodeName(folder.path());
    lxw_workbook_options options{};
    options.tmpdir = tmp.data();
    lxw_workbook *book = workbook_new_opt(path.constData(), &options);
    if (!book)
        throw workbookFailure(QStringLiteral("Speicher"));
    try {
        writeSheets(book, settlement);
    } catch (...) {
        workbook_close(book); // frees it; the half-made file goes with the folder
        throw;
    }
    check(workbook_close(book));
    QFile file(folder.filePath(QStringLiteral("abrechnung.xlsx")));
    if (!file.open(QIODevice::ReadOnly))
        throw workbookFailure(file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw workbookFailure(file.errorString());
    return bytes;
}

std::unique_ptr<output::StagedFile> StageSettlementWorkbook(const Settlement &settlement, const QString &fileName)
{
    return std::make_unique<output::StagedFile>(EncodeSettlementWorkbook(settlement), fileName);
}

} // namespace sponsoring
