#pragma once

#include "batch/settlementoptions.h"
#include "documentdata/documenttexts.h"
#include "payments/ledger.h"
#include "sponsoring/settlement.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace output {
class StagedFile;
}
namespace session {
class EventSession;
}

namespace batch {

// The printed documents of the command line and their texts; empty or absent: not given.
struct DocumentOptions {
    QString certificates;
    QString letters;
    std::optional<QString> title;
    std::optional<QString> date;
    QString letterTextFile;
    QString zeroLetterTextFile;
    QString reminders; // needs an event, as the payments do
    QString reminderTextFile;
    QString cashLists; // needs an event, as the payments do
    std::optional<QString> reminderDate;
    std::optional<QString> payeeAddress;
    bool anyOutput() const
    {
        return !certificates.isEmpty() || !letters.isEmpty() || !reminders.isEmpty() || !cashLists.isEmpty();
    }
};

bool IsDocumentOption(const QString &name);

// Stores the value of an option IsDocumentOption accepts; throws UsageError for an empty file
// name. An empty --title or --date is taken: the document then prints none.
void TakeDocumentOption(const QString &name, const QString &value, DocumentOptions &options);

// The lines of --help for these options.
QString DocumentUsageText();

// The title and date as given, else "Sponsorenlauf" and today's date in German; the reminders'
// date as given, else today's; the payee's address as given, else none; the closing text
// of the letters from the UTF-8 file (byte-order mark dropped, line ends made '\n', trailing
// line ends removed), empty without one; then the text for letters with nothing to pay, read
// alike, the default one without a file. The files are read whatever outputs are asked for; one
// that cannot be read gives platform::FileOpenError.
documents::DocumentTexts ReadDocumentTexts(const DocumentOptions &options);

// Renders and stages every document asked for; nothing when none is asked for. A Qt GUI
// application is made for the rendering only when a document is asked for. What the documents
// show comes from the session, as the window's do: amounts on the certificates only with a
// Sponsorenliste, an event's letters with each sponsor's reference and payment code (from ledger,
// the event's ledger of settlement). The reminders and the cash lists need an event.
std::vector<std::unique_ptr<output::StagedFile>> StageDocumentOutputs(const DocumentOptions &options,
                                                                      const documents::DocumentTexts &texts,
                                                                      const session::EventSession &session,
                                                                      const sponsoring::Settlement &settlement,
                                                                      const payments::Ledger *ledger = nullptr);

} // namespace batch
