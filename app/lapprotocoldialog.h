#pragma once

#include "evaluation/laprule.h"
#include "laps/laptable.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QListWidget;
class QSpinBox;
class QTableWidget;

namespace app {

class ErrorDisplay;

// "Rundenprotokoll": every passage of one participant with its station, its gap to the previous
// one and whether it counts under the state's current MinLapSeconds.
class LapProtocolDialog : public QDialog {
    Q_OBJECT

public:
    // The chosen file name for "Speichern…", or nothing when cancelled; asking before an
    // existing file is replaced is the chooser's business.
    using SaveNameChooser = std::function<std::optional<QString>()>;

    // Evaluates the whole table before anything is shown, so it throws the summary's
    // platform::ConversionError when a time text the summary reads is invalid: construct it
    // inside RunHandler. Later errors of the user's own steps (saving, choosing a participant)
    // go to errors; refresh() says its own in the dialog. state must outlive the dialog.
    LapProtocolDialog(const laps::LapState &state, ErrorDisplay &errors, SaveNameChooser chooseSaveName,
                      QWidget *parent = nullptr);

    // Shows participant number (1..MaxParticipants; others are clamped).
    void showParticipant(int number);
    int participant() const;
    // Evaluates again, after the minimum lap time or the laps changed. Never throws and shows no
    // box: an invalid time text is said in the dialog itself, whose tables stay empty then (the
    // import that brought the text warns about it once).
    void refresh();
    // The runners' names as the Teilnehmerliste gives them ("Jule Nowak"); empty: not listed.
    void setNames(const laps::ByParticipant<QString> &names);

    // The shown protocol as tab-separated lines, as "Kopieren" puts it on the clipboard.
    QString text() const;
    // The shown protocol as the lap protocol table, as "Speichern…" writes it.
    QByteArray csv() const;

public Q_SLOTS:
    void copyToClipboard();
    void save();

Q_SIGNALS:
    // "Speichern…" wrote this file.
    void saved(const QString &path);

private:
    struct Row {
        QString time;
        QString station;
        evaluation::LapVerdict verdict;
    };
    void evaluate(); // throws
    void fillParticipantList();
    void fillTable();
    // "3 Durchgänge, 1 gezählt" of the rows shown.
    QString countsLine() const;

    const laps::LapState &state_;
    ErrorDisplay &errors_;
    SaveNameChooser chooseSaveName_;
    laps::ByParticipant<qint32> counted_;
    laps::ByParticipant<QString> names_;
    QString unavailable_; // why nothing can be shown, empty when the protocol is shown
    int number_ = 1;
    std::vector<Row> rows_;

    QSpinBox *numberBox_ = nullptr;
    QListWidget *participants_ = nullptr;
    QLabel *counts_ = nullptr;
    QTableWidget *table_ = nullptr;
};

} // namespace app
