/*
 * Turns a bank's statement file into Statement values, choosing the reader by the content and not
 * by the file name. LoadStatementFile fetches the bytes under a size limit and hands them to
 * ReadStatementFile, which wraps the actual dispatch in readStatementFile and adds the file name
 * to errors that lack it. ZIP archives are unpacked in memory and their XML members go through the
 * same CAMT reader as a plain XML file. Failures travel as exceptions, so a caller gets the
 * statements of the whole file or none.
 */
#include "payments/statementfile.h"

#include "laps/textlines.h"
#include "payments/bankcsv.h"
#include "payments/camt.h"
#include "payments/mt940.h"
#include "platform/errors.h"
#include "sponsoring/listreader.h"

#include <zip.h>

#include <algorithm>
#include <memory>

namespace payments {

namespace {

platform::AppError notAStatement(const QString &path)
{
    return platform::AppError(
        QStringLiteral("Die Datei \"%1\" ist weder ein Kontoauszug (CAMT) noch eine Umsatzliste (CSV).").arg(path));
}

bool isZip(QByteArrayView bytes)
{
    // A local file header, or the end record of an empty archive.
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

// Whether the first character that is not white space is "<". Only the start is decoded; a
// start of nothing but white space is decoded whole.
bool startsAsXml(QByteArrayView bytes)
{
    // The second round matters when the first 4096 bytes hold nothing but white space; otherwise
    // the first visible character has already decided. Empty input falls through both rounds and
    // is not XML.
    for (const QByteArrayView part : {bytes.first(std::min<qsizetype>(bytes.size(), 4096)), bytes}) {
        for (const QChar c : sponsoring::DecodeListBytes(part)) {
            if (c.isSpace())
                continue;
            return c == u'<';
        }
    }
    return false;
}

// What went wrong, in the user's words: the library's own texts are English.
QString zipErrorText(zip_error_t *error)
{
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP:
        return QStringLiteral("Die Datei ist kein ZIP-Archiv.");
    case ZIP_ER_EOF:
        return QStringLiteral("Das Archiv endet vorzeitig; es ist wohl nicht vollständig heruntergeladen.");
    case ZIP_ER_INCONS:
        return QStringLiteral("Das Archiv ist beschädigt (sein Inhaltsverzeichnis passt nicht zu den Dateien).");
    case ZIP_ER_CRC:
        return QStringLiteral("Die Prüfsumme einer Datei darin stimmt nicht; das Archiv ist beschädigt.");
    case ZIP_ER_ZLIB:
        return QStringLiteral("Eine Datei darin ist beschädigt.");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("Eine Datei darin ist mit einem Verfahren gepackt, das das Programm nicht kennt.");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("Eine Datei darin ist verschlüsselt.");
    case ZIP_ER_MULTIDISK:
        return QStringLiteral("Mehrteilige Archive kann das Programm nicht lesen.");
    case ZIP_ER_MEMORY:
        return QStringLiteral("Der Arbeitsspeicher reicht nicht aus.");
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        return QStringLiteral("Das Archiv kann nicht gelesen werden (Lesefehler).");
    default:
        break;
    }
    // The number is kept for codes without a sentence of their own, so that a report from a user
    // can still be traced to a libzip error.
    return QStringLiteral("Das Archiv ist beschädigt (Fehler %1 beim Entpacken).")
        .arg(QString::number(zip_error_code_zip(error)));
}

struct ZipCloser {
    // zip_discard closes without writing anything back, and it has no failure to report, which
    // suits a destructor.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

platform::AppError archiveError(const QString &path, const QString &cause)
{
    return platform::AppError(QStringLiteral("Das Archiv \"%1\" kann nicht gelesen werden: %2").arg(path, cause));
}

// A member's bytes, refused once they pass the limits however small the archive claims them.
QByteArray readMember(zip_t *archive, zip_uint64_t index, const QString &path, const QString &member,
                      qint64 &archiveTotal)
{
    // The handle must be closed before the archive is; being local to this call, it is gone before
    // readZip releases the archive.
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive, index, 0));
    if (!file) {
        zip_error_t *error = zip_get_error(archive);
        // Handled apart from zipErrorText so that the sentence about encryption names the member.
        if (zip_error_code_zip(error) == ZIP_ER_NOPASSWD || zip_error_code_zip(error) == ZIP_ER_WRONGPASSWD)
            throw archiveError(path, QStringLiteral("Die Datei \"%1\" darin ist verschlüsselt.").arg(member));
        throw archiveError(path, QStringLiteral("\"%1\": %2").arg(member, zipErrorText(error)));
    }
    QByteArray bytes;
    char chunk[1 << 16];
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), chunk, sizeof chunk);
        if (got < 0)
            throw archiveError(path,
                               QStringLiteral("\"%1\": %2").arg(member, zipErrorText(zip_file_get_error(file.get()))));
        if (got == 0)
            break;
        // Counts the bytes really unpacked, and does so before appending, so bytes does not grow
        // past the limit. A member of exactly 64 MB passes; one byte more is refused.
        if (bytes.size() + got > MaxStatementBytes)
            throw archiveError(path,
                               QStringLiteral("Die Datei \"%1\" darin ist größer als %2 MB; so groß ist kein "
                                              "Kontoauszug.")
                                   .arg(member, QString::number(MaxStatementBytes / (1024 * 1024))));
        // The total belongs to readZip and runs on from member to member. Four members of 64 MB
        // reach exactly 256 MB and pass; a fifth with a single byte is refused.
        archiveTotal += got;
        if (archiveTotal > MaxArchiveBytes)
            throw archiveError(path,
                               QStringLiteral("Die Dateien darin sind zusammen größer als %1 MB; so groß ist "
                                              "kein Kontoauszug.")
                                   .arg(QString::number(MaxArchiveBytes / (1024 * 1024))));
        bytes.append(chunk, qsizetype(got));
    }
    return bytes;
}

std::vector<Statement> readZip(QByteArrayView bytes, const QString &path)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads from bytes without copying or freeing
    // it, so bytes must outlive the archive.
    zip_source_t *source = zip_source_buffer_create(bytes.data(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        const QString cause = zipErrorText(&error);
        zip_error_fini(&error);
        throw archiveError(path, cause);
    }
    // On success the archive takes over source, and closing the archive releases it. On failure
    // source still belongs to this function and has to be freed by hand below.
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        // The text is taken before zip_error_fini, which clears what it is made from.
        const QString cause = zipErrorText(&error);
        zip_source_free(source);
        zip_error_fini(&error);
        throw archiveError(path, cause);
    }
    zip_error_fini(&error);

    std::vector<Statement> statements;
    qint64 total = 0;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        // With this flag libzip hands out names as UTF-8, converting those stored in an older
        // encoding, so fromUtf8 fits in either case.
        const char *rawName = zip_get_name(archive.get(), zip_uint64_t(index), ZIP_FL_ENC_GUESS);
        if (!rawName)
            throw archiveError(path, zipErrorText(zip_get_error(archive.get())));
        const QString member = QString::fromUtf8(rawName);
        // Folders and other files are passed over without being unpacked, so they do not count
        // towards the archive's total.
        if (!member.endsWith(u".xml", Qt::CaseInsensitive))
            continue;
        const QByteArray memberBytes = readMember(archive.get(), zip_uint64_t(index), path, member, total);
        const QString name = QStringLiteral("%1 (%2)").arg(path, member);
        std::optional<Statement> statement;
        try {
            statement = ReadCamt(memberBytes, name);
        } catch (const platform::AppError &e) {
            // A refusal of the whole member names it already; an error inside it, its line.
            if (!e.position())
                throw;
            // The line refers to the member and not to the archive, so it goes into the sentence
            // next to the member's name.
            throw platform::AppError(QStringLiteral("Im Archiv \"%1\", Datei \"%2\", Zeile %3: %4")
                                         .arg(path, member, QString::number(e.position()->line), e.message()));
        }
        // One .xml member that is no CAMT statement refuses the whole archive, even if earlier
        // members were read; skipping it would lose bookings unnoticed.
        if (!statement)
            throw platform::AppError(
                QStringLiteral("Die Datei \"%1\" im Archiv \"%2\" ist kein Kontoauszug (CAMT).").arg(member, path));
        statements.push_back(std::move(*statement));
    }
    if (statements.empty())
        throw platform::AppError(
            QStringLiteral("Das Archiv \"%1\" enthält keinen Kontoauszug (keine Datei mit der Endung .xml).")
                .arg(path));
    return statements;
}

platform::AppError tooLarge(const QString &path)
{
    return platform::AppError(QStringLiteral("Die Datei \"%1\" ist größer als %2 MB; so groß ist kein Kontoauszug.")
                                  .arg(path, QString::number(MaxStatementBytes / (1024 * 1024))));
}

// The text of a CSV or MT940 file; an encoding it cannot be read in is refused with its name.
QString decoded(QByteArrayView bytes, const QString &path)
{
    // The error is caught by reference and amended in place, so the bare throw passes on the same
    // object with the path filled in. A path that is already set stays.
    try {
        return sponsoring::DecodeListBytes(bytes);
    } catch (platform::AppError &error) {
        if (error.position() && error.position()->path.isEmpty())
            error.setPosition({path, error.position()->line});
        throw;
    }
}

std::vector<Statement> readStatementFile(QByteArrayView bytes, const QString &path)
{
    // Repeats the limit of ReadStatementBytes for callers that hand over bytes directly, and comes
    // before any decoding.
    if (bytes.size() > MaxStatementBytes)
        throw tooLarge(path);
    // The order of the tests matters: an archive is binary and must be recognised before anything
    // decodes it as text, and CSV comes last because it has no mark of its own to test for.
    if (isZip(bytes))
        return readZip(bytes, path);
    if (startsAsXml(bytes)) {
        // An empty result means XML of another kind, which gets the general refusal; a fault
        // inside a CAMT statement arrives as an exception instead.
        std::optional<Statement> statement = ReadCamt(bytes, path);
        if (!statement)
            throw notAStatement(path);
        return {std::move(*statement)};
    }
    // The tags of MT940 stand in its first lines; a list is decoded as it is read.
    if (IsMt940(decoded(bytes.first(std::min<qsizetype>(bytes.size(), 65536)), path)))
        return {ReadMt940(decoded(bytes, path), path)};
    // What reaches this point is neither ZIP, XML nor MT940, so an empty result here means that no
    // reader recognises the file.
    std::optional<Statement> statement = ReadBankCsvBytes(bytes, path);
    if (!statement)
        throw notAStatement(path);
    return {std::move(*statement)};
}

} // namespace

std::vector<Statement> ReadStatementFile(QByteArrayView bytes, const QString &path)
{
    // Covers each reader called below, so none of them has to know the file name for its line
    // numbers. Errors without a position pass unchanged, as their text has to name the file
    // itself.
    try {
        return readStatementFile(bytes, path);
    } catch (platform::AppError &error) {
        // Whatever reads the text knows the line, only this the file.
        if (error.position() && error.position()->path.isEmpty())
            error.setPosition({path, error.position()->line, error.position()->tableRow});
        throw;
    }
}

QByteArray ReadStatementBytes(const QString &path)
{
    // An empty optional stands for a file above the limit, not for an empty file, which gives an
    // empty array.
    std::optional<QByteArray> bytes = laps::ReadFileBytesUpTo(path, MaxStatementBytes);
    if (!bytes)
        throw tooLarge(path);
    return *std::move(bytes);
}

std::vector<Statement> LoadStatementFile(const QString &path)
{
    return ReadStatementFile(ReadStatementBytes(path), path);
}

} // namespace payments
