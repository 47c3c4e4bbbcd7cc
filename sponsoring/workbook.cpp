/*
 * Writes a finished Settlement into a workbook of three sheets with typed cells. Each sheet gets a
 * SheetWriter whose column list fixes the header, the cell type and the order in which row()
 * expects its values; writeSheets feeds it one row per settlement entry. Cents and hundredths stay
 * integers until the cell is written. The result is bytes in memory, which the staging function
 * hands on.
 */
#include "sponsoring/workbook.h"

#include "output/textfile.h"
#include "output/workbook.h"

#include <vector>

namespace sponsoring {

namespace {

using output::CellStyle;

// Selects how row() reads a Value, which style the cell gets and how its width is estimated.
enum class Cell { Text, Lines, Number, Amount, OptionalAmount, Hundredths };

struct Column {
    QString header;
    Cell type;
};

// One sheet: typed cells, and column widths from the longest text shown.
class SheetWriter {
public:
    // Members are initialised in the order of their declaration, so columns.size() is read for
    // sheet_ before the vector is moved into columns_. With the two declared the other way round,
    // the size would be taken from a vector already moved from.
    SheetWriter(output::Workbook &book, const char *name, std::vector<Column> columns)
        : sheet_(book.addSheet(name, quint16(columns.size()))),
          columns_(std::move(columns))
    {
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            sheet_.text(0, quint16(c), columns_[c].header, CellStyle::Bold);
            sheet_.widen(quint16(c), columns_[c].header.size() + 2);
        }
        sheet_.freezeHeader();
    }

    // Values of one row: text, or a count / cents value; a missing optional amount stays empty.
    struct Value {
        QString text;
        qint64 number = 0;
        bool present = true;
    };

    // Needs one value for each column, in the column order, because the index is not checked. The
    // counter goes up first: row 0 holds the header, so the first call writes row 1.
    void row(const std::vector<Value> &values)
    {
        ++row_;
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            const Value &v = values[c];
            const auto col = quint16(c);
            switch (columns_[c].type) {
            case Cell::Text:
                sheet_.text(row_, col, v.text);
                sheet_.widen(col, v.text.size() + 1);
                break;
            case Cell::Lines:
                // Line breaks show only in a cell that wraps; no text, no cell, as for Text.
                if (v.text.isEmpty())
                    break;
                sheet_.text(row_, col, v.text, CellStyle::Wrapped);
                // Measured line by line: "Weg 1" over "Ort" asks for 6 and 4 characters, not for
                // the 10 of the whole text.
                for (const QStringView line : QStringView(v.text).split(u'\n'))
                    sheet_.widen(col, line.size() + 1);
                break;
            case Cell::Number:
                sheet_.number(row_, col, double(v.number));
                sheet_.widen(col, QString::number(v.number).size() + 2);
                break;
            case Cell::OptionalAmount:
                // Leaving here writes no cell at all, so a missing cap does not look like a cap of
                // 0.
                if (!v.present)
                    break;
                [[fallthrough]];
            case Cell::Amount:
                // 1100 cents become the number 11.0. The width comes from the undivided digits,
                // here 4 characters plus 6.
                sheet_.number(row_, col, double(v.number) / 100.0, CellStyle::Euro);
                sheet_.widen(col, QString::number(v.number).size() + 6);
                break;
            case Cell::Hundredths:
                sheet_.number(row_, col, double(v.number) / 100.0, CellStyle::Hundredths);
                sheet_.widen(col, QString::number(v.number).size() + 3);
                break;
            }
        }
    }

private:
    // Only referred to: the sheet comes from the book, which must outlive the writer.
    output::WorkbookSheet &sheet_;
    std::vector<Column> columns_;
    quint32 row_ = 0;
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

// The values in each row() call must follow the column list above it. A swapped pair would still
// compile and be written with the wrong type or style.
void writeSheets(output::Workbook &book, const Settlement &settlement)
{
    SheetWriter participants(book, "Teilnehmer",
                             {{QStringLiteral("Nr"), Cell::Number},
                              {QStringLiteral("Name"), Cell::Text},
                              {QStringLiteral("Vorname"), Cell::Text},
                              {QStringLiteral("Klasse"), Cell::Text},
                              {QStringLiteral("Runden gezählt"), Cell::Number},
                              {QStringLiteral("Runden nicht gezählt"), Cell::Number},
                              {QStringLiteral("Betrag"), Cell::Amount}});
    for (const ParticipantResult &p : settlement.participants)
        participants.row({num(p.number), text(p.name), text(p.firstName), text(p.className), num(p.counted),
                          num(p.uncounted), num(p.amount)});

    SheetWriter pledges(book, "Sponsoren",
                        {{QStringLiteral("Sponsor"), Cell::Text},
                         {QStringLiteral("Anschrift"), Cell::Lines},
                         {QStringLiteral("Nr"), Cell::Number},
                         {QStringLiteral("Name"), Cell::Text},
                         {QStringLiteral("Vorname"), Cell::Text},
                         {QStringLiteral("Runden"), Cell::Number},
                         {QStringLiteral("Betrag je Runde"), Cell::Amount},
                         {QStringLiteral("Festbetrag"), Cell::Amount},
                         {QStringLiteral("Höchstbetrag"), Cell::OptionalAmount},
                         {QStringLiteral("Betrag"), Cell::Amount}});
    for (const PledgeResult &r : settlement.pledges) {
        const Pledge &p = r.pledge;
        // The 0 is only a filler; the flag beside it decides whether a cell appears.
        pledges.row({text(p.sponsor), text(p.address), num(p.number), text(r.name), text(r.firstName), num(r.counted),
                     num(p.perLap), num(p.fixed), Value{QString(), p.cap.value_or(0), p.cap.has_value()},
                     num(r.amount)});
    }

    SheetWriter classes(book, "Klassen",
                        {{QStringLiteral("Klasse"), Cell::Text},
                         {QStringLiteral("Teilnehmer"), Cell::Number},
                         {QStringLiteral("Runden"), Cell::Number},
                         {QStringLiteral("Runden je Teilnehmer"), Cell::Hundredths},
                         {QStringLiteral("Betrag"), Cell::Amount}});
    for (const ClassResult &c : settlement.classes)
        classes.row(
            {text(c.label), num(c.participants), num(c.laps), num(c.lapsPerParticipantHundredths), num(c.amount)});
}

} // namespace

QByteArray EncodeSettlementWorkbook(const Settlement &settlement, const QString &fileName)
{
    // One row is the header; the library would refuse the rest one cell at a time.
    if (qint64(settlement.pledges.size()) >= output::MaxSheetRows)
        throw output::WorkbookFailure(fileName,
                                      QStringLiteral("Die Sponsorenliste hat mehr Zusagen, als ein Tabellenblatt "
                                                     "Zeilen hat (höchstens %1).")
                                          .arg(output::MaxSheetRows - 1));
    // The styles listed here are those that SheetWriter passes on, so a new style used there has
    // to be added here too.
    return output::MakeWorkbook(fileName, {CellStyle::Bold, CellStyle::Euro, CellStyle::Hundredths, CellStyle::Wrapped},
                                [&settlement](output::Workbook &book) { writeSheets(book, settlement); });
}

std::unique_ptr<output::StagedFile> StageSettlementWorkbook(const Settlement &settlement, const QString &fileName)
{
    // The encoding is complete before the StagedFile is constructed, so when it throws nothing has
    // been staged.
    return std::make_unique<output::StagedFile>(EncodeSettlementWorkbook(settlement, fileName), fileName);
}

} // namespace sponsoring
