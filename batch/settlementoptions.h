#pragma once

#include "sponsoring/lists.h"
#include "sponsoring/settlement.h"

#include <QString>

#include <memory>
#include <vector>

namespace output {
class StagedFile;
}

namespace batch {

// The lists and the settlement outputs of the command line; empty: not given.
struct SettlementOptions {
    QString participants;
    QString sponsors;
    QString csvFolder;
    QString workbook;
    bool anyOutput() const { return !csvFolder.isEmpty() || !workbook.isEmpty(); }
};

bool IsSettlementOption(const QString &name);

// Stores the value of an option IsSettlementOption accepts; throws UsageError for an empty one.
void TakeSettlementOption(const QString &name, const QString &value, SettlementOptions &options);

// The lines of --help for these options.
QString SettlementUsageText();

// Stages every settlement output asked for; nothing when none is asked for.
std::vector<std::unique_ptr<output::StagedFile>> StageSettlementOutputs(const SettlementOptions &options,
                                                                        const sponsoring::Settlement &settlement);

} // namespace batch
