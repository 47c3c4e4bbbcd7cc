#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace app {

// A yes/no question to the user before something that cannot be undone; "Nein" is the default.
class QuestionPrompt {
public:
    virtual ~QuestionPrompt() = default;
    // True when the user answers "Ja".
    virtual bool confirm(const QString &question) = 0;
    // One of items, by index; nothing when cancelled.
    virtual std::optional<int> chooseItem(const QString &title, const QString &label, const QStringList &items) = 0;
    // A line of text the user types; nothing when cancelled (also by default).
    virtual std::optional<QString> askText(const QString &title, const QString &label);

    // Before work that is in no file would be lost: "Speichern", "Verwerfen" or "Abbrechen".
    // By default asked as a choice of the first two, cancelling for the third.
    enum class SaveAnswer { Save, Discard, Cancel };
    virtual SaveAnswer askToSave(const QString &question);
};

// A modal message box with "Ja" and "Nein", "Nein" preselected.
class MessageBoxQuestionPrompt final : public QuestionPrompt {
public:
    explicit MessageBoxQuestionPrompt(QWidget *parent) : parent_(parent) {}
    bool confirm(const QString &question) override;
    std::optional<int> chooseItem(const QString &title, const QString &label, const QStringList &items) override;
    std::optional<QString> askText(const QString &title, const QString &label) override;
    // "Speichern" preselected, Escape cancels.
    SaveAnswer askToSave(const QString &question) override;

private:
    QWidget *parent_;
};

} // namespace app
