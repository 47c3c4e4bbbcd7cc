#pragma once

#include "laps/lapimport.h"
#include "laps/laplisting.h"

#include <QFileInfo>
#include <QStringList>

namespace testsupport {

// Imports as the window does once a file is chosen, and keeps what the window would show.
struct WindowImport {
    QStringList loadedFiles;
    qint32 shownTotal = -1;
    QStringList listing;
    int listingUpdates = 0;

    // Throws what the import throws; then nothing shown changes.
    void import(laps::LapState &state, const QString &path)
    {
        laps::ImportChosenLapFile(state, path);
        show(state);
    }
    void show(const laps::LapState &state)
    {
        loadedFiles.clear();
        for (const laps::ImportedLapFile &file : state.ImportedFiles)
            loadedFiles.append(QFileInfo(file.path).fileName());
        shownTotal = state.TotalLaps;
        listing = laps::BuildLapListing(state);
        ++listingUpdates;
    }
};

} // namespace testsupport
