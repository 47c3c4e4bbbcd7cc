#pragma once

#include "documentdata/certificateentry.h"
#include "documentdata/documenttexts.h"

#include <QByteArray>

#include <vector>

namespace documents {

// The certificates ("Urkunden") as one A4 portrait PDF, one page per entry with at least one
// counted lap, in order of number (the entries may come in any order). Without first name and
// name a certificate names the runner by number. Needs a QGuiApplication (see HeadlessGui).
// Throws platform::AppError when no entry has a counted lap, or as PdfDocument does.
QByteArray RenderCertificates(const std::vector<CertificateEntry> &entries, const DocumentTexts &texts);

} // namespace documents
