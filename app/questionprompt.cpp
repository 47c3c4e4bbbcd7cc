#include "app/questionprompt.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace app {

bool MessageBoxQuestionPrompt::confirm(const QString &question)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Auswertung Sponsorenlauf"), question,
                    QMessageBox::Yes | QMessageBox::No, parent_);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace app
