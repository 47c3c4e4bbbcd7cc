#pragma once

#include "payments/account.h"
#include "sponsoring/money.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace payments {

// The longest remittance text a payment code carries, in characters (code points).
inline constexpr qsizetype MaxRemittanceLength = 140;
// The largest amount a SEPA payment code may name: 999 999 999,99 €.
inline constexpr sponsoring::Cents MaxCodeAmount = sponsoring::Cents(99999999999);

// The remittance text: the printed reference, a blank and the title, cut to 140 characters
// without splitting one. Line breaks and other control characters of the title become blanks,
// since every line of the code has its own meaning; without a title the reference stands alone.
QString RemittanceText(QStringView printedReference, QStringView title);

// The content of an EPC069-12 payment code ("GiroCode"), version 002 in UTF-8: the lines
// "BCD", "002", "1", "SCT", BIC (empty if none), name, IBAN, "EUR" + amount with a point and two
// decimals, "CHAR", an empty line and the remittance text, joined by LF with none at the end.
// Throws platform::ConversionError for an amount outside 0,01 € .. 999 999 999,99 €.
QString PaymentCodeText(const PayeeAccount &payee, sponsoring::Cents amount, QStringView printedReference,
                        QStringView title);

// The most bytes a payment code may hold (EPC069-12), which fits a QR code of version 13 at level M.
inline constexpr qsizetype MaxPaymentCodeBytes = 331;

// What a payment code carries: its bytes, and the payee name and remittance text in them, as a
// banking app will show them.
struct PaymentCode {
    QByteArray bytes;
    QString name;
    QString remittance;
};

// The code's content as PaymentCodeText makes it, kept within MaxPaymentCodeBytes: when it would
// be longer, the title is cut first (down to the reference alone), then the payee name, each at a
// character boundary with trailing blanks dropped. The reference is never cut, since it is what
// matches the transfer to the sponsor.
PaymentCode MakePaymentCode(const PayeeAccount &payee, sponsoring::Cents amount, QStringView printedReference,
                            QStringView title);

// MakePaymentCode's bytes.
QByteArray PaymentCodeBytes(const PayeeAccount &payee, sponsoring::Cents amount, QStringView printedReference,
                            QStringView title);

// A QR code's modules, without the quiet zone: size x size, row by row, true for dark.
struct QrMatrix {
    int size = 0;
    std::vector<std::uint8_t> modules;
    bool dark(int x, int y) const { return modules[std::size_t(y) * std::size_t(size) + std::size_t(x)] != 0; }
};

// The QR code of bytes in 8-bit mode at error correction level M, the smallest version that
// holds them. Throws platform::AppError when they do not fit any version.
QrMatrix EncodeQrCode(QByteArrayView bytes);

} // namespace payments
