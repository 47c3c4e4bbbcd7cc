#pragma once

#include "sponsoring/settlement.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace output {
class StagedFile;
}

namespace sponsoring {

// The three tables as an .xlsx workbook with the sheets "Teilnehmer", "Sponsoren" and
// "Klassen": numbers and amounts as numeric cells (amounts in a euro format, laps per
// participant with two decimals), an empty cell for no Höchstbetrag, a bold frozen header row.
// The sheet "Sponsoren" has the sponsor's address after the sponsor, its lines in one wrapping
// cell. Made by output::MakeWorkbook: throws platform::FileCreateError naming fileName (only
// used in the message) when that fails.
QByteArray EncodeSettlementWorkbook(const Settlement &settlement, const QString &fileName);

// The workbook staged at fileName, as output::StagedFile stages any bytes.
std::unique_ptr<output::StagedFile> StageSettlementWorkbook(const Settlement &settlement, const QString &fileName);

} // namespace sponsoring
