#include "output/workbook.h"

#include "platform/files.h"
#include "platform/process.h"
#include "platform/system.h"

#include <QDir>
#include <QFileInfo>
#include <QList>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>

namespace output {

namespace {

// A failed call of the library: its error and errno as it left it (0 when unknown; the library
// reads errno the same way for its own messages). Caught by MakeWorkbook, which words it once
// the numeric locale is given back.
struct LibraryFailure {
    lxw_error error;
    int code = 0;
};

void check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        throw LibraryFailure{error, 0};
}

QString withCause(const QString &text, int code)
{
    return code != 0 ? text + QStringLiteral(": ") + platform::systemErrorText(code) : text;
}

QString libraryCause(const LibraryFailure &failure, const QString &tempFolder)
{
    switch (failure.error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("Nicht genügend Arbeitsspeicher.");
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return withCause(QStringLiteral("Im Ordner für temporäre Dateien \"%1\" kann nicht geschrieben werden")
                             .arg(QDir::toNativeSeparators(tempFolder)),
                         failure.code);
    case LXW_ERROR_READING_TMPFILE:
        return withCause(QStringLiteral("Im Ordner für temporäre Dateien \"%1\" kann nicht gelesen werden")
                             .arg(QDir::toNativeSeparators(tempFolder)),
                         failure.code);
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
        return QStringLiteral("Eine Tabelle hat mehr Zeilen, als ein Tabellenblatt fassen kann (höchstens %1).")
            .arg(MaxSheetRows);
    default:
        return QStringLiteral("Die Bibliothek libxlsxwriter meldet den Fehler Nr. %1.").arg(int(failure.error));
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

// A folder of our own for the library's files, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        base_ = platform::temporaryFolder();
        std::string name = platform::nativeName(base_ + QStringLiteral("/sponsorenlauf-XXXXXX"));
        error_ = platform::createUniqueFolder(name);
        if (error_ == 0)
            path_ = platform::fromNativeName(name);
    }
    ~TempFolder()
    {
        // Nothing to report here: a leftover folder in the temporary folder harms nobody.
        if (!path_.isEmpty())
            (void)QDir(path_).removeRecursively();
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    int error() const { return error_; }
    const QString &base() const { return base_; }
    const QString &path() const { return path_; }

private:
    QString base_;
    QString path_;
    int error_ = 0;
};

// The whole file, or the errno that stopped the reading.
int readWhole(const QString &path, QByteArray &bytes)
{
    const int fd = platform::openForReading(platform::nativeName(path));
    if (fd < 0)
        return errno;
    char buffer[65536];
    for (;;) {
        const std::ptrdiff_t n = platform::readFile(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int code = errno;
            (void)platform::closeFile(fd);
            return code;
        }
        if (n == 0)
            break;
        bytes.append(buffer, qsizetype(n));
    }
    (void)platform::closeFile(fd); // only read: closing cannot lose anything
    return 0;
}

lxw_worksheet *worksheet(void *sheet)
{
    return static_cast<lxw_worksheet *>(sheet);
}

} // namespace

WorkbookSheet::WorkbookSheet(void *sheet, const Workbook &book, quint16 columns)
    : sheet_(sheet),
      book_(book),
      widths_(columns, 8)
{}

void WorkbookSheet::text(quint32 row, quint16 column, const QString &text, CellStyle style)
{
    QString shown = text.left(MaxCellText);
    shown.replace(QChar(u'\0'), QChar(QChar::ReplacementCharacter));
    check(worksheet_write_string(worksheet(sheet_), row, column, shown.toUtf8().constData(),
                                 static_cast<lxw_format *>(book_.format(style))));
}

void WorkbookSheet::number(quint32 row, quint16 column, double value, CellStyle style)
{
    check(
        worksheet_write_number(worksheet(sheet_), row, column, value, static_cast<lxw_format *>(book_.format(style))));
}

void WorkbookSheet::date(quint32 row, quint16 column, QDate day, CellStyle style)
{
    lxw_datetime when{day.year(), day.month(), day.day(), 0, 0, 0.0};
    check(worksheet_write_datetime(worksheet(sheet_), row, column, &when,
                                   static_cast<lxw_format *>(book_.format(style))));
}

void WorkbookSheet::freezeHeader()
{
    worksheet_freeze_panes(worksheet(sheet_), 1, 0);
}

void WorkbookSheet::widen(quint16 column, qsizetype width)
{
    if (column < widths_.size())
        widths_[column] = std::max(widths_[column], width);
}

void WorkbookSheet::applyWidths()
{
    for (std::size_t c = 0; c < widths_.size(); ++c)
        check(worksheet_set_column(worksheet(sheet_), lxw_col_t(c), lxw_col_t(c),
                                   double(std::min<qsizetype>(widths_[c], 60)), nullptr));
}

Workbook::Workbook(void *book, std::initializer_list<CellStyle> styles) : book_(book)
{
    auto *workbook = static_cast<lxw_workbook *>(book_);
    for (const CellStyle style : styles) {
        lxw_format *format = workbook_add_format(workbook);
        if (!format)
            throw LibraryFailure{LXW_ERROR_MEMORY_MALLOC_FAILED, 0};
        formats_.emplace_back(style, format);
    }
    for (const auto &[style, handle] : formats_) {
        auto *format = static_cast<lxw_format *>(handle);
        switch (style) {
        case CellStyle::Plain:
            break;
        case CellStyle::Bold:
            format_set_bold(format);
            break;
        case CellStyle::Euro:
            format_set_num_format(format, "#,##0.00\\ \"\xE2\x82\xAC\"");
            break;
        case CellStyle::Hundredths:
            format_set_num_format(format, "0.00");
            break;
        case CellStyle::Wrapped:
            format_set_text_wrap(format);
            break;
        case CellStyle::Date:
            format_set_num_format(format, "dd.mm.yyyy");
            break;
        }
    }
}

Workbook::~Workbook() = default;

WorkbookSheet &Workbook::addSheet(const char *name, quint16 columns)
{
    lxw_worksheet *sheet = workbook_add_worksheet(static_cast<lxw_workbook *>(book_), name);
    if (!sheet)
        throw LibraryFailure{LXW_ERROR_MEMORY_MALLOC_FAILED, 0};
    sheets_.push_back(std::unique_ptr<WorkbookSheet>(new WorkbookSheet(sheet, *this, columns)));
    return *sheets_.back();
}

void *Workbook::format(CellStyle style) const
{
    if (style == CellStyle::Plain)
        return nullptr;
    for (const auto &[declared, format] : formats_) {
        if (declared == style)
            return format;
    }
    Q_ASSERT_X(false, "Workbook::format", "a cell style not declared to MakeWorkbook");
    return nullptr;
}

void Workbook::applyWidths()
{
    for (const std::unique_ptr<WorkbookSheet> &sheet : sheets_)
        sheet->applyWidths();
}

platform::FileCreateError WorkbookFailure(const QString &fileName, const QString &cause)
{
    return platform::FileCreateError(QStringLiteral("Die Arbeitsmappe \"%1\" kann nicht erstellt werden. %2")
                                         .arg(QFileInfo(fileName).absoluteFilePath(), cause));
}

QByteArray MakeWorkbook(const QString &fileName, std::initializer_list<CellStyle> styles,
                        const std::function<void(Workbook &)> &fill)
{
    const TempFolder folder;
    if (folder.error() != 0)
        throw WorkbookFailure(fileName,
                              withCause(QStringLiteral("Im Ordner für temporäre Dateien \"%1\" kann "
                                                       "kein Ordner angelegt werden")
                                            .arg(QDir::toNativeSeparators(folder.base())),
                                        folder.error()));
    const QString path = QDir(folder.path()).filePath(QStringLiteral("arbeitsmappe.xlsx"));
    std::string tmp = platform::nativeName(folder.path());
    lxw_workbook_options options{};
    options.tmpdir = tmp.data();

    std::optional<LibraryFailure> failed;
    {
        const LibraryOutputHeld quiet;
        // The library formats numbers with printf, which follows LC_NUMERIC: under a German
        // locale it would write "19,5" into the sheets, which spreadsheet programs refuse.
        const platform::ThreadCLocale numbers;
        lxw_workbook *book = workbook_new_opt(platform::nativeName(path).c_str(), &options);
        if (!book) {
            failed = LibraryFailure{LXW_ERROR_MEMORY_MALLOC_FAILED, 0};
        } else {
            try {
                Workbook workbook(book, styles);
                fill(workbook);
                workbook.applyWidths();
            } catch (const LibraryFailure &failure) {
                failed = failure;
            } catch (...) {
                workbook_close(book); // frees it; the half-made file goes with the folder
                throw;
            }
            if (failed) {
                workbook_close(book);
            } else {
                errno = 0;
                const lxw_error error = workbook_close(book);
                const int code = errno;
                if (error != LXW_NO_ERROR)
                    failed = LibraryFailure{error, code};
            }
        }
    }
    // Worded only now: the numbers' locale and the held standard error are given back.
    if (failed)
        throw WorkbookFailure(fileName, libraryCause(*failed, folder.path()));
    QByteArray bytes;
    if (const int code = readWhole(path, bytes))
        throw WorkbookFailure(
            fileName,
            withCause(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden").arg(QDir::toNativeSeparators(path)),
                      code));
    return bytes;
}

} // namespace output
