/*
 * Reads, checks, stores and judges the club's details for donation receipts. ParseReceiptSettings
 * turns the treasurer's "key = value" file into ReceiptSettings, testing each value with
 * CheckReceiptValue and the whole with CheckReceiptCombination. ToEventSettings and
 * FromEventSettings carry the same data to and from a map of strings for the event, under a second
 * set of keys. MissingReceiptData and ExemptionAgeRefusal then tell whether the settings are
 * complete and the exemption recent enough for a receipt. The checks return a German message
 * instead of throwing, so that each caller can add its own context, such as file and line.
 */
#include "payments/receiptsettings.h"

#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringConverter>

#include <algorithm>

namespace payments {

namespace {

// The keys of the settings file, as the treasurer writes them.
constexpr QStringView kIssuer = u"Aussteller";
constexpr QStringView kTaxOffice = u"Finanzamt";
constexpr QStringView kTaxNumber = u"Steuernummer";
constexpr QStringView kExemption = u"Freistellungsbescheid";
constexpr QStringView kPeriod = u"Veranlagungszeitraum";
constexpr QStringView kDetermination = u"Feststellung60a";
constexpr QStringView kPurposes = u"Zwecke";
constexpr QStringView kFees = u"MitgliedsbeitraegeAbziehbar";
constexpr QStringView kPlace = u"Ort";
constexpr QStringView kSigner = u"Unterzeichner";
constexpr QStringView kNotified = u"MaschinellAngezeigtAm";
constexpr QStringView kSignature = u"Unterschriftsbild";

// The same in the event's setting table.
constexpr QStringView kStoredIssuer = u"receipt_issuer";
constexpr QStringView kStoredTaxOffice = u"receipt_tax_office";
constexpr QStringView kStoredTaxNumber = u"receipt_tax_number";
constexpr QStringView kStoredExemption = u"receipt_exemption_notice";
constexpr QStringView kStoredPeriod = u"receipt_assessment_period";
constexpr QStringView kStoredDetermination = u"receipt_status_determination";
constexpr QStringView kStoredPurposes = u"receipt_purposes";
constexpr QStringView kStoredFees = u"receipt_membership_fees_deductible";
constexpr QStringView kStoredPlace = u"receipt_place";
constexpr QStringView kStoredSigner = u"receipt_signer";
constexpr QStringView kStoredNotified = u"receipt_machine_notified";
constexpr QStringView kStoredSignature = u"receipt_signature_png";
// Has no counterpart among the file's keys: ParseReceiptSettings leaves this setting at its
// default, and only the event's map carries it.
constexpr QStringView kStoredNote = u"receipt_simplified_note";

// Long enough for any club's name and address, short enough to fit the receipt's box.
constexpr qsizetype kMaxLines = 6;
// Counted in UTF-16 units over the whole value, line breaks included.
constexpr qsizetype kMaxLength = 400;
// A signature scan, not a photograph.
constexpr qint64 kMaxImageBytes = 2 * 1024 * 1024;
// The eight bytes every PNG file begins with; the kind of file is judged by them and not by its
// name.
const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

// Gives a null date both for a wrong form and for a day that does not exist: "1.2.2024" fails the
// pattern, "31.02.2024" passes it but makes an invalid QDate. Callers therefore need only
// isValid().
QDate parseDate(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{2})\\.(\\d{2})\\.(\\d{4})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
}

// Reports failure through problem, which stays as it was on success, so callers pass an empty
// string and test it afterwards. The path is what gets opened; value is the name as the user wrote
// it, for the message.
QByteArray readSignature(const QString &path, const QString &value, QString &problem)
{
    QFile image(path);
    if (!image.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("%1: Die Datei \"%2\" kann nicht gelesen werden.").arg(kSignature, value);
        return {};
    }
    if (image.size() > kMaxImageBytes) {
        problem = QStringLiteral("%1: Die Datei \"%2\" ist größer als 2 MB.").arg(kSignature, value);
        return {};
    }
    QByteArray png = image.read(kMaxImageBytes + 1);
    // An empty file fails here too, so an image that is accepted is never empty. The rest of the
    // code relies on this when it takes an empty signatureImage to mean "none given".
    if (!png.startsWith(kPngSignature)) {
        problem = QStringLiteral("%1: Die Datei \"%2\" ist kein PNG-Bild.").arg(kSignature, value);
        return {};
    }
    return png;
}

// The keys whose values must be dates. CheckReceiptValue tests them with parseDate, the function
// ParseReceiptSettings later converts them with.
bool isDateKey(QStringView key)
{
    return key == kExemption || key == kDetermination || key == kNotified;
}

} // namespace

QString ReceiptDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// The list of keys the file may use, in the order error messages show them. A new key needs an
// entry here, a branch in ParseReceiptSettings that stores it, and a branch in CheckReceiptValue
// if it has a form of its own.
QStringList ReceiptSettingKeys()
{
    return {kIssuer.toString(), kTaxOffice.toString(),     kTaxNumber.toString(), kExemption.toString(),
            kPeriod.toString(), kDetermination.toString(), kPurposes.toString(),  kFees.toString(),
            kPlace.toString(),  kSigner.toString(),        kNotified.toString(),  kSignature.toString()};
}

// Returns nothing when the value is acceptable, otherwise the message. Length, control characters
// and line breaks are tested for every key, then the key's own form. Keys without a special form,
// such as Ort, reach the last branch, which refuses only names that are not in ReceiptSettingKeys.
std::optional<QString> CheckReceiptValue(const QString &key, const QString &value)
{
    // Empty means "not given" and is no error here. The file parser refuses empty values itself,
    // and MissingReceiptData reports the gaps.
    if (value.isEmpty())
        return std::nullopt;
    if (value.size() > kMaxLength)
        return QStringLiteral("Der Wert von %1 ist zu lang (höchstens %2 Zeichen).").arg(key).arg(kMaxLength);
    // Tabs and invisible format characters such as a zero-width space are refused. A line feed
    // gets through this test because the next one decides which keys may have it.
    for (const QChar c : value)
        if ((c.category() == QChar::Other_Control && c != u'\n') || c.category() == QChar::Other_Format)
            return QStringLiteral("Der Wert von %1 enthält ein Steuerzeichen.").arg(key);
    if (value.contains(u'\n') && key != kIssuer && key != kSigner)
        return QStringLiteral("Der Wert von %1 muss in einer Zeile stehen.").arg(key);
    if (key == kIssuer || key == kSigner) {
        // Blank lines count, since split keeps empty parts: five line breaks make six lines and
        // pass, a sixth is refused.
        if (value.split(u'\n').size() > kMaxLines)
            return QStringLiteral("%1 hat mehr als %2 Zeilen.").arg(key).arg(kMaxLines);
    } else if (key == kTaxNumber) {
        // Steuernummern are written with slashes or blanks, in the states' forms (10 or 11
        // digits) or the nationwide one (13 digits).
        static const QRegularExpression form(QStringLiteral("^[0-9][0-9 /]*[0-9]$"));
        // The pattern allows any number of separators, so the digits are counted on their own:
        // "12/345/67890" has ten and passes.
        const qsizetype digits = std::count_if(value.cbegin(), value.cend(), [](QChar c) { return c.isDigit(); });
        if (!form.match(value).hasMatch() || digits < 10 || digits > 13)
            return QStringLiteral("Die Steuernummer \"%1\" ist keine Steuernummer (10 bis 13 Ziffern, "
                                  "getrennt durch \"/\" oder Leerzeichen).")
                .arg(value);
    } else if (isDateKey(key)) {
        const QDate date = parseDate(value);
        if (!date.isValid())
            return QStringLiteral("%1: \"%2\" ist kein Datum der Form TT.MM.JJJJ.").arg(key, value);
        // The earliest date accepted is 01.01.1950; this catches a mistyped year that still makes
        // a real date.
        if (date.year() < 1950)
            return QStringLiteral("%1: Das Datum %2 liegt zu weit zurück.").arg(key, value);
    } else if (key == kPeriod) {
        // Accepts one year or two joined by a hyphen, a dash or "bis", each with or without a
        // blank on either side: "2024", "2022-2024", "2022 bis 2024".
        static const QRegularExpression form(QStringLiteral("^\\d{4}( ?(-|–|bis) ?\\d{4})?$"));
        if (!form.match(value).hasMatch())
            return QStringLiteral("%1: \"%2\" ist kein Jahr (z. B. \"2024\" oder \"2022 bis 2024\").").arg(key, value);
    } else if (key == kFees) {
        if (value != u"ja" && value != u"nein")
            return QStringLiteral("%1 muss \"ja\" oder \"nein\" sein, nicht \"%2\".").arg(key, value);
    } else if (key == kPurposes) {
        // The value continues a text that already says "Förderung", so starting with it would
        // repeat the word.
        if (value.startsWith(QStringLiteral("Förderung"), Qt::CaseInsensitive))
            return QStringLiteral("%1 setzt \"Förderung …\" fort: bitte ohne \"Förderung\" beginnen (z. B. \"der "
                                  "Erziehung, Volks- und Berufsbildung\").")
                .arg(key);
    } else if (!ReceiptSettingKeys().contains(key)) {
        return QStringLiteral("Den Schlüssel \"%1\" gibt es nicht; erlaubt sind %2.")
            .arg(key, ReceiptSettingKeys().join(QStringLiteral(", ")));
    }
    return std::nullopt;
}

// Stops at the first problem with a ConversionError. fileName serves the messages only; folder is
// where a relative path to the signature image starts.
ReceiptSettings ParseReceiptSettings(const QByteArray &bytes, const QString &fileName, const QString &folder)
{
    // Stateless makes a character cut off at the end of the bytes an error, instead of keeping it
    // for a next call that never comes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens in the conversion to QString, since decode returns a lazy object;
    // hasError means something only after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw platform::ConversionError(QStringLiteral("Die Datei \"%1\" ist keine UTF-8-Textdatei.").arg(fileName));
    // A byte-order mark left in place would stick to the first line, where trimmed() does not
    // remove it, and make its key, heading or "#" unrecognizable.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // CR LF stands first so that it counts as one break; otherwise the line numbers in messages
    // would run ahead of the editor's.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = text.split(breaks);
    ReceiptSettings settings;
    QMap<QString, int> seenAt;
    // Blank lines and comments leave this true; the first line of any other kind ends it, so the
    // heading can come once at most and only before the settings.
    bool headerAllowed = true;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNumber = int(i) + 1;
        // Always throws. The code after each call depends on that, for example on equals not being
        // negative.
        const auto fail = [&](const QString &message) {
            throw platform::ConversionError(
                QStringLiteral("In \"%1\", Zeile %2: %3").arg(fileName).arg(lineNumber).arg(message));
        };
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            if (!headerAllowed || line != u"[Zuwendungen]")
                fail(QStringLiteral("Hier darf nur am Anfang die Überschrift \"[Zuwendungen]\" stehen, nicht \"%1\".")
                         .arg(line));
            headerAllowed = false;
            continue;
        }
        headerAllowed = false;
        // Only the first "=" separates, so a value may contain more: "Ort = A = B" gives "A = B".
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            fail(QStringLiteral("\"%1\" ist keine Zeile der Form \"Schlüssel = Wert\".").arg(line));
        const QString key = line.left(equals).trimmed();
        QString value = line.mid(equals + 1).trimmed();
        // Done before the checks, so that a typed \n counts as a real line break in them. It comes
        // after trimming, so a value of nothing but \n is not empty here; MissingReceiptData trims
        // the issuer and the signer again for that reason.
        value.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        if (!ReceiptSettingKeys().contains(key))
            fail(QStringLiteral("Den Schlüssel \"%1\" gibt es nicht; erlaubt sind %2.")
                     .arg(key, ReceiptSettingKeys().join(QStringLiteral(", "))));
        // A repeated key is refused rather than letting the later line win unnoticed.
        if (seenAt.contains(key))
            fail(QStringLiteral("%1 steht schon in Zeile %2.").arg(key).arg(seenAt.value(key)));
        seenAt.insert(key, lineNumber);
        // Needed here because CheckReceiptValue accepts an empty value.
        if (value.isEmpty())
            fail(QStringLiteral("%1 hat keinen Wert.").arg(key));
        // The value is a path, but the settings keep the image itself, so the file is not needed
        // afterwards. An absolute path is used as it is, since QDir::filePath then ignores the
        // folder.
        if (key == kSignature) {
            QString problem;
            const QByteArray png = readSignature(QDir(folder).filePath(value), value, problem);
            if (!problem.isEmpty())
                fail(problem);
            settings.signatureImage = png;
            continue;
        }
        // \n stands for a line break only where a value may have several lines.
        if (const std::optional<QString> problem = CheckReceiptValue(key, value))
            fail(*problem);
        // The value has passed CheckReceiptValue, so parseDate gives a valid date here and
        // anything but "ja" is "nein".
        if (key == kIssuer)
            settings.issuer = value;
        else if (key == kTaxOffice)
            settings.taxOffice = value;
        else if (key == kTaxNumber)
            settings.taxNumber = value;
        else if (key == kExemption)
            settings.exemptionNotice = parseDate(value);
        else if (key == kPeriod)
            settings.assessmentPeriod = value;
        else if (key == kDetermination)
            settings.statusDetermination = parseDate(value);
        else if (key == kPurposes)
            settings.purposes = value;
        else if (key == kFees)
            settings.membershipFeesDeductible = value == u"ja";
        else if (key == kPlace)
            settings.place = value;
        else if (key == kSigner)
            settings.signer = value;
        else if (key == kNotified)
            settings.machineNotifiedOn = parseDate(value);
    }
    const auto failFile = [&](const QString &message) {
        throw platform::ConversionError(QStringLiteral("In \"%1\": %2").arg(fileName, message));
    };
    // Has to wait for the last line, since the keys may come in any order. The message names no
    // line because the conflict lies between two settings.
    if (const std::optional<QString> problem = CheckReceiptCombination(settings))
        failFile(*problem);
    return settings;
}

// The same reading and checks as for the file's image, for callers that have a path of their own;
// here the problem is thrown without a file and line in front.
QByteArray ReadSignatureImage(const QString &path, const QString &value)
{
    QString problem;
    QByteArray png = readSignature(path, value, problem);
    if (!problem.isEmpty())
        throw platform::ConversionError(problem);
    return png;
}

// Finds settings that contradict or need each other. Settings with nothing filled in pass; what is
// still missing for a receipt is for MissingReceiptData to say.
std::optional<QString> CheckReceiptCombination(const ReceiptSettings &settings)
{
    if (settings.exemptionNotice.isValid() && settings.statusDetermination.isValid())
        return QStringLiteral("Freistellungsbescheid und Feststellung60a schließen sich aus: Die Feststellung "
                              "nach § 60a AO gilt nur, solange kein Freistellungsbescheid ergangen ist.");
    // True when exactly one of the two is given. The inner test then tells which one is there and
    // so which message fits.
    if (settings.assessmentPeriod.isEmpty() != !settings.exemptionNotice.isValid())
        return settings.exemptionNotice.isValid()
            ? QStringLiteral("Zum Freistellungsbescheid fehlt der Veranlagungszeitraum.")
            : QStringLiteral("Veranlagungszeitraum gehört zu einem Freistellungsbescheid, der fehlt.");
    // Image and notification date are valid only together; the two tests differ in which of them
    // the message calls missing.
    if (!settings.signatureImage.isEmpty() && !settings.machineNotifiedOn.isValid())
        return QStringLiteral("Unterschriftsbild gilt nur mit MaschinellAngezeigtAm (dem Tag, an dem dem "
                              "Finanzamt die maschinelle Erstellung angezeigt wurde).");
    if (settings.signatureImage.isEmpty() && settings.machineNotifiedOn.isValid())
        return QStringLiteral("Zu MaschinellAngezeigtAm fehlt das Unterschriftsbild.");
    return std::nullopt;
}

// All keys ToEventSettings can write, including the note the file does not know. Its map leaves
// out what is not given, so only this list shows which entries may exist.
QStringList ReceiptEventKeys()
{
    return {kStoredIssuer.toString(),    kStoredTaxOffice.toString(), kStoredTaxNumber.toString(),
            kStoredExemption.toString(), kStoredPeriod.toString(),    kStoredDetermination.toString(),
            kStoredPurposes.toString(),  kStoredFees.toString(),      kStoredPlace.toString(),
            kStoredSigner.toString(),    kStoredNotified.toString(),  kStoredSignature.toString(),
            kStoredNote.toString()};
}

// Stores only what is given; FromEventSettings reads an absent key as "not given", so the two undo
// each other.
QMap<QString, QString> ToEventSettings(const ReceiptSettings &settings)
{
    QMap<QString, QString> stored;
    const auto text = [&](QStringView key, const QString &value) {
        if (!value.isEmpty())
            stored.insert(key.toString(), value);
    };
    // Stored as yyyy-MM-dd, not in the file's dd.MM.yyyy; FromEventSettings parses the same ISO
    // form.
    const auto date = [&](QStringView key, const QDate &value) {
        if (value.isValid())
            stored.insert(key.toString(), value.toString(Qt::ISODate));
    };
    text(kStoredIssuer, settings.issuer);
    text(kStoredTaxOffice, settings.taxOffice);
    text(kStoredTaxNumber, settings.taxNumber);
    date(kStoredExemption, settings.exemptionNotice);
    text(kStoredPeriod, settings.assessmentPeriod);
    date(kStoredDetermination, settings.statusDetermination);
    text(kStoredPurposes, settings.purposes);
    // Three states: "ja", "nein", or no entry while the question is unanswered. Writing "nein" for
    // an unanswered one would hide it from MissingReceiptData.
    if (settings.membershipFeesDeductible)
        stored.insert(kStoredFees.toString(),
                      *settings.membershipFeesDeductible ? QStringLiteral("ja") : QStringLiteral("nein"));
    text(kStoredPlace, settings.place);
    text(kStoredSigner, settings.signer);
    date(kStoredNotified, settings.machineNotifiedOn);
    // The map holds strings, so the image's bytes go in as Base64, which is plain ASCII and
    // survives the Latin-1 conversion.
    if (!settings.signatureImage.isEmpty())
        stored.insert(kStoredSignature.toString(), QString::fromLatin1(settings.signatureImage.toBase64()));
    if (settings.simplifiedNote)
        stored.insert(kStoredNote.toString(), QStringLiteral("1"));
    return stored;
}

// Checks each value again on the way in and throws a ConversionError naming the stored key if one
// is damaged. It does not call CheckReceiptCombination, so the values are tested one by one and
// not against each other.
ReceiptSettings FromEventSettings(const QMap<QString, QString> &stored)
{
    const auto bad = [](QStringView key) {
        throw platform::ConversionError(
            QStringLiteral("Die gespeicherte Angabe \"%1\" für Zuwendungsbestätigungen ist beschädigt.").arg(key));
    };
    // CheckReceiptValue knows only the file's keys, so each stored key is paired with its file
    // key; passed under its stored name, a filled value would be refused as an unknown key.
    const auto text = [&](QStringView key, QStringView fileKey) {
        const QString value = stored.value(key.toString());
        if (CheckReceiptValue(fileKey.toString(), value))
            bad(key);
        return value;
    };
    const auto date = [&](QStringView key) {
        const QString value = stored.value(key.toString());
        if (value.isEmpty())
            return QDate();
        const QDate parsed = QDate::fromString(value, Qt::ISODate);
        if (!parsed.isValid())
            bad(key);
        return parsed;
    };
    ReceiptSettings settings;
    settings.issuer = text(kStoredIssuer, kIssuer);
    settings.taxOffice = text(kStoredTaxOffice, kTaxOffice);
    settings.taxNumber = text(kStoredTaxNumber, kTaxNumber);
    settings.exemptionNotice = date(kStoredExemption);
    settings.assessmentPeriod = text(kStoredPeriod, kPeriod);
    settings.statusDetermination = date(kStoredDetermination);
    settings.purposes = text(kStoredPurposes, kPurposes);
    // The check inside text lets only "ja", "nein" or nothing through; nothing leaves the optional
    // unset.
    if (const QString fees = text(kStoredFees, kFees); !fees.isEmpty())
        settings.membershipFeesDeductible = fees == u"ja";
    settings.place = text(kStoredPlace, kPlace);
    settings.signer = text(kStoredSigner, kSigner);
    settings.machineNotifiedOn = date(kStoredNotified);
    if (const QString image = stored.value(kStoredSignature.toString()); !image.isEmpty()) {
        // Without the abort option the decoder would skip invalid characters and return altered
        // bytes; with it they count as damage.
        const auto decoded = QByteArray::fromBase64Encoding(image.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || !decoded.decoded.startsWith(kPngSignature))
            bad(kStoredSignature);
        settings.signatureImage = decoded.decoded;
    }
    settings.simplifiedNote = stored.value(kStoredNote.toString()) == u"1";
    return settings;
}

// Names the gaps by the keys of the settings file, in a fixed order, so that the user can look for
// them there. An empty list means nothing is missing.
QStringList MissingReceiptData(const ReceiptSettings &settings)
{
    QStringList missing;
    const auto need = [&](bool given, QStringView key) {
        if (!given)
            missing.append(key.toString());
    };
    need(!settings.issuer.trimmed().isEmpty(), kIssuer);
    need(!settings.taxOffice.isEmpty(), kTaxOffice);
    need(!settings.taxNumber.isEmpty(), kTaxNumber);
    // Either date is enough, so a gap here is reported as one entry naming both.
    if (!settings.exemptionNotice.isValid() && !settings.statusDetermination.isValid())
        missing.append(QStringLiteral("Freistellungsbescheid oder Feststellung60a"));
    // CheckReceiptCombination enforces this pair and the signature pair below for a file, but
    // settings from the event have not passed it.
    if (settings.exemptionNotice.isValid())
        need(!settings.assessmentPeriod.isEmpty(), kPeriod);
    need(!settings.purposes.isEmpty(), kPurposes);
    // Asks whether the question was answered; "nein" is an answer and counts as given.
    need(settings.membershipFeesDeductible.has_value(), kFees);
    need(!settings.place.isEmpty(), kPlace);
    need(!settings.signer.trimmed().isEmpty(), kSigner);
    if (settings.machineNotifiedOn.isValid())
        need(!settings.signatureImage.isEmpty(), kSignature);
    return missing;
}

QString MissingReceiptDataText(const QStringList &missing)
{
    return QStringLiteral("Für Zuwendungsbestätigungen fehlen noch Angaben des Vereins: %1.")
        .arg(missing.join(QStringLiteral(", ")));
}

std::optional<QString> ExemptionAgeRefusal(const ReceiptSettings &settings, const QDate &issueDate)
{
    // § 63 Abs. 5 AO: at most five years after the Freistellungsbescheid, three after the
    // Feststellung; a notice of 29 February ends with 28 February (§ 188 Abs. 3 BGB).
    if (settings.exemptionNotice.isValid() && issueDate > settings.exemptionNotice.addYears(5))
        return QStringLiteral("Der Freistellungsbescheid vom %1 ist am %2 älter als fünf Jahre; dafür darf keine "
                              "Zuwendungsbestätigung mehr ausgestellt werden.")
            .arg(ReceiptDate(settings.exemptionNotice), ReceiptDate(issueDate));
    // The anniversary itself is still allowed: a determination of 10.03.2022 serves up to and
    // including 10.03.2025 and is refused from 11.03.2025. With neither date set nothing is
    // refused here, as MissingReceiptData reports that case.
    if (settings.statusDetermination.isValid() && issueDate > settings.statusDetermination.addYears(3))
        return QStringLiteral("Die Feststellung nach § 60a AO vom %1 ist am %2 älter als drei Jahre; dafür darf keine "
                              "Zuwendungsbestätigung mehr ausgestellt werden.")
            .arg(ReceiptDate(settings.statusDetermination), ReceiptDate(issueDate));
    return std::nullopt;
}

} // namespace payments
