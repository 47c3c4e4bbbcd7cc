#pragma once

#include "session/clocksuggestions.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QSpinBox;

namespace app {

// "Uhrzeit korrigieren": the seconds to move one file's time texts by, with the correction the
// reference's passages of the same runners suggest and a button that takes it.
class ClockOffsetDialog : public QDialog {
    Q_OBJECT
public:
    ClockOffsetDialog(const QString &fileName, qint32 seconds, const session::ClockSuggestion &suggestion,
                      QWidget *parent = nullptr);

    qint32 seconds() const;
    void setSeconds(qint32 seconds);
    QSpinBox *secondsField() const { return seconds_; }
    QLabel *suggestionLabel() const { return suggestion_; }
    QLabel *unevenLabel() const { return uneven_; }
    // Enabled only with a suggestion.
    QPushButton *takeButton() const { return take_; }

private:
    QSpinBox *seconds_;
    QLabel *suggestion_;
    QLabel *uneven_;
    QPushButton *take_;
};

} // namespace app
