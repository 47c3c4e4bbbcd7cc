#pragma once

#include "documents/documenttexts.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace documents {

struct CertificateEntry {
    int number = 0;
    QString firstName;
    QString name;
    QString className;
    int countedLaps = 0;
    // What the runner's sponsors give; absent when no sponsor list is loaded.
    std::optional<qint64> amountCents;
};

// The certificates ("Urkunden") as one A4 portrait PDF, one page per entry with at least one
// counted lap, in order of number (the entries may come in any order). Without first name and
// name a certificate names the runner by number. Needs a QGuiApplication (see HeadlessGui).
// Throws platform::AppError when no entry has a counted lap, or as PdfDocument does.
QByteArray RenderCertificates(const std::vector<CertificateEntry> &entries, const DocumentTexts &texts);

} // namespace documents
