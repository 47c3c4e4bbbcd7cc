/*
 * Puts questions to the user and turns the replies into values, with cancelling kept apart from an
 * answer. The base class builds the save question on chooseItem and answers a request for text as
 * if cancelled, so an implementation has to supply only confirm and chooseItem. The message box
 * version overrides all of them with modal Qt dialogs that block until answered.
 */
#include "app/questionprompt.h"

#include <QInputDialog>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

namespace app {

QuestionPrompt::SaveAnswer QuestionPrompt::askToSave(const QString &question)
{
    const std::optional<int> chosen = chooseItem(QStringLiteral("Auswertung Sponsorenlauf"), question,
                                                 {QStringLiteral("Speichern"), QStringLiteral("Verwerfen")});
    if (!chosen)
        return SaveAnswer::Cancel;
    // Relies on the order of the list above: index 0 is "Speichern", index 1 "Verwerfen".
    return *chosen == 0 ? SaveAnswer::Save : SaveAnswer::Discard;
}

QuestionPrompt::SaveAnswer MessageBoxQuestionPrompt::askToSave(const QString &question)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Auswertung Sponsorenlauf"), question,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent_);
    // Keeps characters such as "<" in the question from being read as markup.
    box.setTextFormat(Qt::PlainText);
    // The texts of the question, whatever translation Qt has.
    box.button(QMessageBox::Save)->setText(QStringLiteral("Speichern"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("Verwerfen"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveAnswer::Save;
    case QMessageBox::Discard:
        return SaveAnswer::Discard;
    // Escape and closing the window end here too, so nothing is discarded without an explicit
    // answer.
    default:
        return SaveAnswer::Cancel;
    }
}

bool MessageBoxQuestionPrompt::confirm(const QString &question)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Auswertung Sponsorenlauf"), question,
                    QMessageBox::Yes | QMessageBox::No, parent_);
    box.setTextFormat(Qt::PlainText);
    // Both Return and Escape answer no, so only a deliberate choice of yes confirms.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QuestionPrompt::askText(const QString &, const QString &)
{
    return std::nullopt;
}

std::optional<QString> MessageBoxQuestionPrompt::askText(const QString &title, const QString &label)
{
    QInputDialog dialog(parent_);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setInputMode(QInputDialog::TextInput);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // A line accepted while empty comes back as an empty string, not as nullopt; callers that need
    // text have to check for it.
    return dialog.textValue();
}

std::optional<int> MessageBoxQuestionPrompt::chooseItem(const QString &title, const QString &label,
                                                        const QStringList &items)
{
    QInputDialog dialog(parent_);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    dialog.setOption(QInputDialog::UseListViewForComboBoxItems, true);
    // The list is as narrow as Qt's default unless told: long choices would be cut off.
    if (auto *view = dialog.findChild<QListView *>()) {
        const int scrollBar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
        // Room for the widest item, both frame edges and a vertical scroll bar, plus a small
        // margin.
        view->setMinimumWidth(view->sizeHintForColumn(0) + 2 * view->frameWidth() + scrollBar + 8);
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The dialog reports the chosen text, not its row. Equal texts therefore give the index of the
    // first, and items should be distinct where callers map the index back to their data.
    const qsizetype index = items.indexOf(dialog.textValue());
    if (index < 0)
        return std::nullopt;
    return int(index);
}

} // namespace app
