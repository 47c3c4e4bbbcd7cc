#pragma once

#include <QString>

class QWidget;

namespace app {

// A yes/no question to the user before something that cannot be undone; "Nein" is the default.
class QuestionPrompt {
public:
    virtual ~QuestionPrompt() = default;
    // True when the user answers "Ja".
    virtual bool confirm(const QString &question) = 0;
};

// A modal message box with "Ja" and "Nein", "Nein" preselected.
class MessageBoxQuestionPrompt final : public QuestionPrompt {
public:
    explicit MessageBoxQuestionPrompt(QWidget *parent) : parent_(parent) {}
    bool confirm(const QString &question) override;

private:
    QWidget *parent_;
};

} // namespace app
