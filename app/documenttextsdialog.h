#pragma once

#include "documents/documenttexts.h"

#include <QDialog>

#include <optional>

class QDialogButtonBox;
class QLineEdit;
class QPlainTextEdit;

namespace app {

// Asks for the texts printed on certificates and sponsor letters before they are written.
class DocumentTextsPrompt {
public:
    virtual ~DocumentTextsPrompt() = default;
    // The texts to use, or nothing when the user cancels.
    virtual std::optional<documents::DocumentTexts> ask() = 0;
};

// Event title, date, the closing text of the letters and the one for letters with nothing to pay.
// Opens with the texts accepted last (QSettings of the application, group "Dokumente"), or with
// "Sponsorenlauf <year>", today's date, a closing text to complete and a finished text of thanks;
// accepting stores them. OK needs a title and a date.
class DocumentTextsDialog : public QDialog {
    Q_OBJECT
public:
    explicit DocumentTextsDialog(QWidget *parent = nullptr);

    documents::DocumentTexts texts() const;
    void accept() override;

    QLineEdit *titleEdit() const { return title_; }
    QLineEdit *dateEdit() const { return date_; }
    QPlainTextEdit *letterTextEdit() const { return letterText_; }
    QPlainTextEdit *zeroLetterTextEdit() const { return zeroLetterText_; }
    QDialogButtonBox *buttons() const { return buttons_; }

private:
    void updateOk();

    QLineEdit *title_;
    QLineEdit *date_;
    QPlainTextEdit *letterText_;
    QPlainTextEdit *zeroLetterText_;
    QDialogButtonBox *buttons_;
};

// The dialog, shown modally over parent.
class DialogDocumentTextsPrompt final : public DocumentTextsPrompt {
public:
    explicit DialogDocumentTextsPrompt(QWidget *parent) : parent_(parent) {}
    std::optional<documents::DocumentTexts> ask() override;

private:
    QWidget *parent_;
};

} // namespace app
