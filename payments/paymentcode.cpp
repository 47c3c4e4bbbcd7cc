/*
 * Builds the text of a payment code, shortens it to the byte limit and encodes bytes as a QR
 * matrix. PaymentCodeText lays out the lines with RemittanceText's result as the last one;
 * MakePaymentCode measures that as UTF-8 and cuts first the title, then the payee's name. It also
 * returns the name and remittance as they were carried, so a caller can show what the code really
 * holds. EncodeQrCode knows nothing of payments and takes the finished bytes.
 */
#include "payments/paymentcode.h"

#include "platform/errors.h"

#include <QStringList>

#include <qrencode.h>

#include <cerrno>
#include <memory>

namespace payments {

QString RemittanceText(QStringView printedReference, QStringView title)
{
    QString cleanTitle;
    cleanTitle.reserve(title.size());
    for (qsizetype i = 0; i < title.size(); ++i) {
        const QChar c = title[i];
        // A line break in the title would add a line to the payment code's text. A run of control
        // characters becomes one blank, and none is added after a blank.
        if (c.category() == QChar::Other_Control) {
            if (!cleanTitle.endsWith(u' '))
                cleanTitle.append(u' ');
        } else if (c.isHighSurrogate() && i + 1 < title.size() && title[i + 1].isLowSurrogate()) {
            cleanTitle.append(c).append(title[++i]);
        } else if (c.isSurrogate())
            cleanTitle.append(QChar(QChar::ReplacementCharacter));
        else
            cleanTitle.append(c);
    }
    cleanTitle = cleanTitle.trimmed();
    QString text = printedReference.toString();
    if (!cleanTitle.isEmpty())
        text += u' ' + cleanTitle;
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Counts characters while i counts UTF-16 units: a surrogate pair moves i by two and count
        // by one, so the cut cannot fall inside a pair.
        if (count == MaxRemittanceLength) {
            text.truncate(i);
            break;
        }
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return text;
}

QString PaymentCodeText(const PayeeAccount &payee, sponsoring::Cents amount, QStringView printedReference,
                        QStringView title)
{
    if (amount < 1 || amount > MaxCodeAmount)
        throw platform::ConversionError(
            QStringLiteral("Ein Zahlungscode braucht einen Betrag von 0,01 € bis 999.999.999,99 €."));
    // The cents are padded to two digits: 1205 becomes "EUR12.05".
    const QString euros = QStringLiteral("EUR%1.%2").arg(amount / 100).arg(amount % 100, 2, 10, QChar(u'0'));
    // Readers tell the fields by their line, so the empty one must stay to keep the remittance in
    // its place.
    const QStringList lines{QStringLiteral("BCD"),
                            QStringLiteral("002"),
                            QStringLiteral("1"),
                            QStringLiteral("SCT"),
                            payee.bic,
                            payee.name,
                            payee.iban,
                            euros,
                            QStringLiteral("CHAR"),
                            QString(),
                            RemittanceText(printedReference, title)};
    return lines.join(u'\n');
}

namespace {

// Drops text's last character (a surrogate pair counts as one) and the blanks then ending it;
// returns the UTF-8 bytes dropped.
qsizetype dropLastCharacter(QString &text)
{
    // Text must not be empty. "Opa Ö" becomes "Opa" and returns 3: two bytes for the letter, one
    // for the blank.
    qsizetype keep = text.size() - 1;
    if (keep >= 1 && text[keep].isLowSurrogate() && text[keep - 1].isHighSurrogate())
        --keep;
    while (keep > 0 && text[keep - 1] == u' ')
        --keep;
    const qsizetype bytes = QStringView(text).sliced(keep).toUtf8().size();
    text.truncate(keep);
    return bytes;
}

} // namespace

PaymentCode MakePaymentCode(const PayeeAccount &payee, sponsoring::Cents amount, QStringView printedReference,
                            QStringView title)
{
    PaymentCode code;
    PayeeAccount carried = payee;
    const QString reference = RemittanceText(printedReference, {});
    QString remittance = RemittanceText(printedReference, title);
    // Also checks the amount, so a wrong one throws before anything is cut.
    code.bytes = PaymentCodeText(carried, amount, printedReference, title).toUtf8();
    // Only the title and the name shrink; the rest of the content stays as it is.
    qsizetype excess = code.bytes.size() - MaxPaymentCodeBytes;
    while (excess > 0 && remittance.size() > reference.size()) {
        excess -= dropLastCharacter(remittance);
        if (remittance.size() < reference.size()) {
            // The reference itself ends in blanks: they stay, as the reference is never cut.
            excess += QStringView(reference).sliced(remittance.size()).toUtf8().size();
            remittance = reference;
        }
    }
    // Reached with excess left only when the whole title is gone.
    while (excess > 0 && !carried.name.isEmpty())
        excess -= dropLastCharacter(carried.name);
    // A code without a payee name is refused too, whether the name was cut away or empty from the
    // start.
    if (excess > 0 || carried.name.isEmpty())
        throw platform::AppError(QStringLiteral("Der Zahlungscode wird zu lang: Die Referenz ist zu lang."));
    // Laid out again with the shortened name; the last line is then replaced by the remittance
    // already cut to size.
    QStringList lines = PaymentCodeText(carried, amount, printedReference, {}).split(u'\n');
    lines.back() = remittance;
    code.bytes = lines.join(u'\n').toUtf8();
    code.name = carried.name;
    code.remittance = remittance;
    return code;
}

QByteArray PaymentCodeBytes(const PayeeAccount &payee, sponsoring::Cents amount, QStringView printedReference,
                            QStringView title)
{
    return MakePaymentCode(payee, amount, printedReference, title).bytes;
}

QrMatrix EncodeQrCode(QByteArrayView bytes)
{
    if (bytes.isEmpty() || bytes.size() > 7089)
        throw platform::AppError(QStringLiteral("Der Inhalt passt in keinen QR-Code."));
    // Cleared first, so an ENOMEM left by an earlier call is not taken for this one's failure.
    errno = 0;
    // The deleter frees the library's result on every way out, also when resize below throws.
    // Version 0 lets the library pick the smallest symbol that fits.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.data()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code) {
        if (errno == ENOMEM)
            throw platform::AppError(QStringLiteral("Für den QR-Code reicht der Speicher nicht."));
        throw platform::AppError(QStringLiteral("Der Inhalt passt in keinen QR-Code."));
    }
    QrMatrix matrix;
    matrix.size = code->width;
    const std::size_t count = std::size_t(code->width) * std::size_t(code->width);
    matrix.modules.resize(count);
    // Bit 0 of each byte is the module's colour; the other bits describe its role.
    for (std::size_t i = 0; i < count; ++i)
        matrix.modules[i] = code->data[i] & 1u;
    return matrix;
}

} // namespace payments
