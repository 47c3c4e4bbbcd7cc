/*
 * Stores the options for the participant and sponsor lists and for the settlement's outputs, and
 * later stages the outputs asked for. An empty string in SettlementOptions stands for an option
 * not given, and both the storing and the staging rely on that. TakeSettlementOption expects a
 * name that IsSettlementOption has accepted, as its last branch does not test the name.
 */
#include "batch/settlementoptions.h"

#include "batch/batchrun.h"
#include "output/textfile.h"
#include "sponsoring/workbook.h"

namespace batch {

bool IsSettlementOption(const QString &name)
{
    return name == QStringLiteral("--participants") || name == QStringLiteral("--sponsors")
        || name == QStringLiteral("--settlement-csv") || name == QStringLiteral("--settlement");
}

void TakeSettlementOption(const QString &name, const QString &value, SettlementOptions &options)
{
    // Storing an empty value would make the option look as if it had not been given, and the
    // output would be left out without a message.
    if (value.isEmpty())
        throw UsageError{QStringLiteral("Die Option %1 braucht einen Dateinamen").arg(name)};
    // Each member holds one name, so a repeated option replaces the earlier value.
    if (name == QStringLiteral("--participants"))
        options.participants = value;
    else if (name == QStringLiteral("--sponsors"))
        options.sponsors = value;
    else if (name == QStringLiteral("--settlement-csv"))
        options.csvFolder = value;
    else
        options.workbook = value;
}

QString SettlementUsageText()
{
    return QStringLiteral("  --participants DATEI Teilnehmerliste lesen (CSV: Nr, Name, Vorname, Klasse)\n"
                          "  --sponsors DATEI     Sponsorenliste lesen (CSV: Nr, Sponsor, Betrag je Runde,\n"
                          "                       Festbetrag, Höchstbetrag, Anschrift)\n"
                          "  --settlement-csv ORDNER  Abrechnung als teilnehmer.csv, sponsoren.csv und\n"
                          "                       klassen.csv in den vorhandenen ORDNER schreiben\n"
                          "  --settlement DATEI   Abrechnung als Arbeitsmappe (.xlsx) in DATEI schreiben\n");
}

std::vector<std::unique_ptr<output::StagedFile>> StageSettlementOutputs(const SettlementOptions &options,
                                                                        const sponsoring::Settlement &settlement)
{
    std::vector<std::unique_ptr<output::StagedFile>> staged;
    // The assignment discards whatever the list held, so it must stay ahead of the push_back
    // below.
    if (!options.csvFolder.isEmpty())
        staged = sponsoring::StageSettlementCsv(settlement, options.csvFolder);
    if (!options.workbook.isEmpty())
        staged.push_back(sponsoring::StageSettlementWorkbook(settlement, options.workbook));
    // The list is empty when neither output was asked for.
    return staged;
}

} // namespace batch
