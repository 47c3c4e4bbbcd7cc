/*
 * Offers a spin box for the seconds to shift one file's clock times by, next to a suggested value
 * and a button that copies it in. The spin box holds the only result: the user, the button and
 * setSeconds all write to it, and seconds() reads it back.
 */
#include "app/clockoffsetdialog.h"

#include "laps/clockoffset.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace app {

ClockOffsetDialog::ClockOffsetDialog(const QString &fileName, qint32 seconds,
                                     const session::ClockSuggestion &suggestion, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Uhrzeit korrigieren"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(
        QStringLiteral("Die Uhrzeiten von %1 verschieben um Sekunden (-3600 bis 3600; 0 für keine Korrektur):")
            .arg(fileName),
        this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    seconds_ = new QSpinBox(this);
    // The range has to be set before the value: a spin box clamps what it is given, and with its
    // default range of 0 to 99 a stored -120 would become 0.
    seconds_->setRange(-laps::MaxClockOffsetSeconds, laps::MaxClockOffsetSeconds);
    seconds_->setSuffix(QStringLiteral(" s"));
    seconds_->setValue(seconds);
    label->setBuddy(seconds_);

    suggestion_ = new QLabel(suggestion.dialogText(), this);
    suggestion_->setTextFormat(Qt::PlainText);
    suggestion_->setWordWrap(true);
    take_ = new QPushButton(QStringLiteral("Vorschlag &übernehmen"), this);
    // Push buttons in a dialog are auto-default, so Enter could otherwise take the suggestion
    // instead of confirming.
    take_->setAutoDefault(false);
    take_->setEnabled(suggestion.kind == session::ClockSuggestion::Kind::Suggested);
    if (suggestion.match.suggestion) {
        // Copied into the handler, because the referenced suggestion need not outlive the
        // constructor.
        const qint32 suggested = *suggestion.match.suggestion;
        connect(take_, &QPushButton::clicked, this, [this, suggested] { seconds_->setValue(suggested); });
    }
    uneven_ = new QLabel(suggestion.unevenText(), this);
    uneven_->setTextFormat(Qt::PlainText);
    uneven_->setWordWrap(true);
    uneven_->setVisible(!uneven_->text().isEmpty());

    auto *row = new QHBoxLayout;
    row->addWidget(suggestion_, 1);
    row->addWidget(take_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    layout->addWidget(label);
    layout->addWidget(seconds_);
    layout->addLayout(row);
    layout->addWidget(uneven_);
    layout->addWidget(buttons);
}

qint32 ClockOffsetDialog::seconds() const
{
    return seconds_->value();
}

void ClockOffsetDialog::setSeconds(qint32 seconds)
{
    seconds_->setValue(seconds);
}

} // namespace app
