#pragma once

#include "event/eventdata.h"
#include "payments/certifiable.h"
#include "payments/receiptregister.h"
#include "payments/receiptsettings.h"

#include <QStringList>

#include <vector>

#include <QDate>
#include <QString>

#include <optional>

namespace batch {

// The donation receipts' options of the command line; empty or absent: not given.
struct ReceiptOptions {
    QString settingsFile;        // --receipt-settings
    QString issue;               // --issue-receipts: the new receipts' PDF
    std::optional<QDate> date;   // --receipt-date; absent: today
    QString registerCsv;         // --receipt-register
    bool simplifiedNote = false; // --simplified-receipt-note
    bool anyOutput() const { return !issue.isEmpty() || !registerCsv.isEmpty(); }
};

bool IsReceiptOption(const QString &name);
// The options that take no value.
bool IsReceiptFlag(const QString &name);

// Stores the value of an option IsReceiptOption accepts; throws UsageError for an empty file
// name or a date that is not YYYY-MM-DD.
void TakeReceiptOption(const QString &name, const QString &value, ReceiptOptions &options);
void TakeReceiptFlag(const QString &name, ReceiptOptions &options);

// Throws UsageError for combinations that make no sense: the receipts need an event read with
// --event; --receipt-date only with --issue-receipts; --issue-receipts never with --new-event.
void CheckReceiptOptions(const ReceiptOptions &options, const QString &event, const QString &newEvent);

// The lines of --help for these options.
QString ReceiptUsageText();

// The settings file given, read and checked (platform::FileOpenError when it cannot be read,
// platform::ConversionError naming file, line and key for a wrong value); nothing without one.
std::optional<payments::ReceiptSettings> ReadReceiptSettings(const ReceiptOptions &options);

} // namespace batch
