#include "sponsoring/workbook.h"

#include "laps/textlines.h"
#include "output/textfile.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace sponsoring {

namespace {

// Excel's limit for the text of one cell.
constexpr qsizetype MaxCellText = 32767;

class WorkbookError {
public:
    explicit WorkbookError(QString fileName) : fileName_(QFileInfo(fileName).absoluteFilePath()) {}

    platform::FileCreateError operator()(const QString &cause) const
    {
        return platform::FileCreateError(
            QStringLiteral("Die Arbeitsmappe \"%1\" kann nicht erstellt werden. %2").arg(fileName_, cause));
    }

private:
    QString fileName_;
};

QString withCause(const QString &text, int code)
{
    return code != 0 ? text + QStringLiteral(": ") + platform::systemErrorText(code) : text;
}

// The library's error in our words. code is errno as the library left it, 0 when unknown; the
// library reads it the same way for its own messages.
QString libraryCause(lxw_error error, int code, const QString &tempFolder)
{
    switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("Nicht genügend Arbeitsspeicher.");
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return withCause(QStringLiteral("Im Ordner für temporäre Dateien \"%1\" kann nicht geschrieben werden")
                             .arg(QDir::toNativeSeparators(tempFolder)),
                         code);
    default:
        return QStringLiteral("Die Bibliothek libxlsxwriter meldet den Fehler Nr. %1.").arg(int(error));
    }
}

// libxlsxwriter prints "[ERROR]" and "[WARNING]" lines to standard error itself and offers no
// way to stop it; what it returns becomes our message instead. While it works, descriptor 2
// points at a file in memory; whatever else was written there meanwhile (another thread's
// warning) is passed on afterwards, only the library's own lines are dropped. If the
// redirection cannot be set up, the library simply prints.
class LibraryOutputHeld {
public:
    LibraryOutputHeld() : lock_(mutex()) {}
    ~LibraryOutputHeld() { passOn(QByteArray::fromStdString(capture_.release())); }
    LibraryOutputHeld(const LibraryOutputHeld &) = delete;
    LibraryOutputHeld &operator=(const LibraryOutputHeld &) = delete;

private:
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }

    static void passOn(const QByteArray &held)
    {
        // The last piece is what follows the last line end: empty, or a line not ended.
        const QList<QByteArray> lines = held.split('\n');
        QByteArray rest;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].startsWith("[ERROR]") || lines[i].startsWith("[WARNING]"))
                continue;
            rest.append(lines[i]);
            if (i + 1 < lines.size())
                rest.append('\n');
        }
        qsizetype written = 0;
        while (written < rest.size()) {
            const std::ptrdiff_t n =
                platform::writeFile(2, rest.constData() + written, std::size_t(rest.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return; // standard error is gone; there is nobody to tell
            written += n;
        }
    }

    std::unique_lock<std::mutex> lock_; // before the capture: one at a time
    platform::StandardErrorCapture capture_;
};

enum class Cell { Text, Lines, Number, Amount, OptionalAmount, Hundredths };

struct Column {
    QString header;
    Cell type;
};

struct Formats {
    lxw_format *bold;
    lxw_format *euro;
    lxw_format *hundredths;
    lxw_format *wrapped;
};

// One sheet: typed cells, and column widths from the longest text shown, within bounds.
class SheetWriter {
public:
    SheetWriter(lxw_workbook *book, const char *name, std::vector<Column> columns, const Formats &formats,
                const WorkbookError &failure)
        : sheet_(workbook_add_worksheet(book, name)),
          columns_(std::move(columns)),
          formats_(formats),
          failure_(failure),
          widths_(columns_.size(), 8)
    {
        if (!sheet_)
            throw failure_(QStringLiteral("Nicht genügend Arbeitsspeicher."));
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            writeText(0, c, columns_[c].header, formats_.bold);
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
            case Cell::Lines:
                // Line breaks show only in a cell that wraps; no text, no cell, as for Text.
                if (v.text.isEmpty())
                    break;
                writeText(row_, c, v.text, formats_.wrapped);
                for (const QStringView line : QStringView(v.text).split(u'\n'))
                    widen(c, line.size() + 1);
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
                check(worksheet_write_number(sheet_, row_, col, double(v.number) / 100.0, formats_.euro));
                widen(c, QString::number(v.number).size() + 6);
                break;
            case Cell::Hundredths:
                check(worksheet_write_number(sheet_, row_, col, double(v.number) / 100.0, formats_.hundredths));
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
    // Only the file-writing steps of workbook_close depend on the system; these fail only
    // for want of memory or on input checked before.
    void check(lxw_error error) const
    {
        if (error != LXW_NO_ERROR)
            throw failure_(libraryCause(error, 0, QString()));
    }

    void writeText(lxw_row_t r, std::size_t c, const QString &text, lxw_format *format)
    {
        // A NUL would end the C string early and the rest of the text would be lost silently;
        // the cell's limit counts characters, and a UTF-16 unit is at most one.
        QString shown = text.left(MaxCellText);
        shown.replace(QChar(u'\0'), QChar(0xFFFD));
        check(worksheet_write_string(sheet_, r, lxw_col_t(c), shown.toUtf8().constData(), format));
    }

    void widen(std::size_t c, qsizetype width) { widths_[c] = std::max(widths_[c], width); }

    lxw_worksheet *sheet_;
    std::vector<Column> columns_;
    Formats formats_;
    const WorkbookError &failure_;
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

void writeSheets(lxw_workbook *book, const Settlement &settlement, const WorkbookError &failure)
{
    const Formats formats{workbook_add_format(book), workbook_add_format(book), workbook_add_format(book),
                          workbook_add_format(book)};
    if (!formats.bold || !formats.euro || !formats.hundredths || !formats.wrapped)
        throw failure(QStringLiteral("Nicht genügend Arbeitsspeicher."));
    format_set_bold(formats.bold);
    format_set_num_format(formats.euro, "#,##0.00\\ \"\xE2\x82\xAC\"");
    format_set_num_format(formats.hundredths, "0.00");
    format_set_text_wrap(formats.wrapped);

    SheetWriter participants(book, "Teilnehmer",
                             {{QStringLiteral("Nr"), Cell::Number},
                              {QStringLiteral("Name"), Cell::Text},
                              {QStringLiteral("Vorname"), Cell::Text},
                              {QStringLiteral("Klasse"), Cell::Text},
                              {QStringLiteral("Runden gezählt"), Cell::Number},
                              {QStringLiteral("Runden nicht gezählt"), Cell::Number},
                              {QStringLiteral("Betrag"), Cell::Amount}},
                             formats, failure);
    for (const ParticipantResult &p : settlement.participants)
        participants.row({num(p.number), text(p.name), text(p.firstName), text(p.className), num(p.counted),
                          num(p.uncounted), num(p.amount)});
    participants.setWidths();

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
                         {QStringLiteral("Betrag"), Cell::Amount}},
                        formats, failure);
    for (const PledgeResult &r : settlement.pledges) {
        const Pledge &p = r.pledge;
        pledges.row({text(p.sponsor), text(p.address), num(p.number), text(r.name), text(r.firstName), num(r.counted),
                     num(p.perLap), num(p.fixed), Value{QString(), p.cap.value_or(0), p.cap.has_value()},
                     num(r.amount)});
    }
    pledges.setWidths();

    SheetWriter classes(book, "Klassen",
                        {{QStringLiteral("Klasse"), Cell::Text},
                         {QStringLiteral("Teilnehmer"), Cell::Number},
                         {QStringLiteral("Runden"), Cell::Number},
                         {QStringLiteral("Runden je Teilnehmer"), Cell::Hundredths},
                         {QStringLiteral("Betrag"), Cell::Amount}},
                        formats, failure);
    for (const ClassResult &c : settlement.classes)
        classes.row(
            {text(c.label), num(c.participants), num(c.laps), num(c.lapsPerParticipantHundredths), num(c.amount)});
    classes.setWidths();
}

// A folder of our own for the library's files, removed with everything in it.
class TempFolder {
public:
    explicit TempFolder(const WorkbookError &failure)
    {
        const QString base = platform::temporaryFolder();
        std::string name = platform::nativeName(base + QStringLiteral("/sponsorenlauf-XXXXXX"));
        if (const int code = platform::createUniqueFolder(name))
            throw failure(withCause(QStringLiteral("Im Ordner für temporäre Dateien \"%1\" kann kein Ordner "
                                                   "angelegt werden")
                                        .arg(QDir::toNativeSeparators(base)),
                                    code));
        path_ = platform::fromNativeName(name);
    }
    ~TempFolder()
    {
        // Nothing to report here: a leftover folder in the temporary folder harms nobody.
        (void)QDir(path_).removeRecursively();
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const QString &path() const { return path_; }

private:
    QString path_;
};

} // namespace

QByteArray EncodeSettlementWorkbook(const Settlement &settlement, const QString &fileName)
{
    const WorkbookError failure(fileName);
    // One row is the header; the library would refuse the rest one cell at a time.
    if (settlement.pledges.size() >= std::size_t(LXW_ROW_MAX))
        throw failure(QStringLiteral("Die Sponsorenliste hat mehr Zusagen, als ein Tabellenblatt Zeilen hat "
                                     "(höchstens %1).")
                          .arg(LXW_ROW_MAX - 1));

    const TempFolder folder(failure);
    const QString path = QDir(folder.path()).filePath(QStringLiteral("abrechnung.xlsx"));
    std::string tmp = platform::nativeName(folder.path());
    lxw_workbook_options options{};
    options.tmpdir = tmp.data();
    {
        const LibraryOutputHeld quiet;
        // The library formats numbers with printf, which follows LC_NUMERIC: under a German
        // locale it would write "19,5" into the sheets, which spreadsheet programs refuse.
        const platform::ThreadCLocale numbers;
        lxw_workbook *book = workbook_new_opt(platform::nativeName(path).c_str(), &options);
        if (!book)
            throw failure(QStringLiteral("Nicht genügend Arbeitsspeicher."));
        try {
            writeSheets(book, settlement, failure);
        } catch (...) {
            workbook_close(book); // frees it; the half-made file goes with the folder
            throw;
        }
        errno = 0;
        const lxw_error error = workbook_close(book);
        const int code = errno;
        if (error != LXW_NO_ERROR)
            throw failure(libraryCause(error, code, folder.path()));
    }
    try {
        return laps::ReadFileBytes(path);
    } catch (const platform::FileOpenError &e) {
        throw failure(e.message());
    }
}

std::unique_ptr<output::StagedFile> StageSettlementWorkbook(const Settlement &settlement, const QString &fileName)
{
    return std::make_unique<output::StagedFile>(EncodeSettlementWorkbook(settlement, fileName), fileName);
}

} // namespace sponsoring
