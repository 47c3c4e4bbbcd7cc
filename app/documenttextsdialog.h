#pragma once

#include "documentdata/documenttexts.h"

#include <QDialog>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QTabWidget;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace app {

class FilePrompt;

// Where the texts dialog remembers the texts accepted last (QSettings keys); an open event's
// texts are put there before the dialog opens, so that it shows them.
namespace textkeys {
inline const QString Title = QStringLiteral("Dokumente/Titel");
inline const QString Date = QStringLiteral("Dokumente/Datum");
inline const QString LetterText = QStringLiteral("Dokumente/Brieftext");
inline const QString ZeroLetterText = QStringLiteral("Dokumente/BrieftextOhneBetrag");
inline const QString ReminderText = QStringLiteral("Dokumente/Erinnerungstext");
inline const QString PayeeName = QStringLiteral("Dokumente/Empfaenger");
inline const QString PayeeIban = QStringLiteral("Dokumente/IBAN");
inline const QString PayeeBic = QStringLiteral("Dokumente/BIC");
inline const QString PayeeAddress = QStringLiteral("Dokumente/Anschrift");
// The club's data for donation receipts, under the event's keys (payments::ReceiptEventKeys).
inline const QString ReceiptGroup = QStringLiteral("Zuwendungen");
} // namespace textkeys

// Asks for the texts printed on certificates, sponsor letters and reminders before they are
// written.
class DocumentTextsPrompt {
public:
    virtual ~DocumentTextsPrompt() = default;
    // The texts to use, or nothing when the user cancels.
    virtual std::optional<documents::DocumentTexts> ask() = 0;
};

// Event title, date, the closing text of the letters and the one for letters with nothing to pay,
// the account the sponsors pay into (for the payment code) and the closing text of a payment
// reminder with its own date (always today's at first: a reminder is dated the day it is
// written), and the payee's address for the letters' sender line. Opens with the texts accepted last (QSettings of the
// application, group "Dokumente"), or with "Sponsorenlauf <year>", today's date, a closing text to complete, a finished
// text of thanks and no account; accepting stores them. OK needs a title and a date; an account that is begun must be
// complete and valid, else the dialog says why and stays open.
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
    QLineEdit *payeeNameEdit() const { return payeeName_; }
    QLineEdit *payeeIbanEdit() const { return payeeIban_; }
    QLineEdit *payeeBicEdit() const { return payeeBic_; }
    QPlainTextEdit *reminderTextEdit() const { return reminderText_; }
    QLineEdit *reminderDateEdit() const { return reminderDate_; }
    QLineEdit *payeeAddressEdit() const { return payeeAddress_; }
    // The page "Zuwendungsbestätigungen": the club's data as the settings file's keys name it,
    // each value checked on OK as the batch tool checks it (the page shows the first problem).
    enum Page { TextsPage, ReceiptPage };
    QTabWidget *tabs() const { return tabs_; }
    payments::ReceiptSettings receiptSettings() const;
    void setReceiptSettings(const payments::ReceiptSettings &settings);
    // Where "Bild wählen…" asks for the PNG of the signature; without one the button does nothing.
    void setSignaturePrompt(FilePrompt *prompt) { signaturePrompt_ = prompt; }
    // Takes the PNG at path as the signature; false (the problem shown) when it is none.
    bool loadSignature(const QString &path);
    QPlainTextEdit *issuerEdit() const { return issuer_; }
    QLineEdit *taxOfficeEdit() const { return taxOffice_; }
    QLineEdit *taxNumberEdit() const { return taxNumber_; }
    QLineEdit *exemptionNoticeEdit() const { return exemptionNotice_; }
    QLineEdit *assessmentPeriodEdit() const { return assessmentPeriod_; }
    QLineEdit *statusDeterminationEdit() const { return statusDetermination_; }
    QLineEdit *purposesEdit() const { return purposes_; }
    QComboBox *feesDeductibleBox() const { return feesDeductible_; }
    QLineEdit *placeEdit() const { return place_; }
    QPlainTextEdit *signerEdit() const { return signer_; }
    QLineEdit *machineNotifiedEdit() const { return machineNotified_; }
    QCheckBox *simplifiedNoteBox() const { return simplifiedNote_; }
    // Why the last OK was refused; empty when it was not.
    QLabel *problemLabel() const { return problem_; }
    QDialogButtonBox *buttons() const { return buttons_; }

private:
    void updateOk();
    // The account as entered, checked; nothing when its fields are all blank. Shows the problem
    // and returns false when it is not valid.
    bool checkPayee(std::optional<payments::PayeeAccount> &payee);
    QWidget *buildReceiptPage();
    // Each field with the key of the settings file it fills.
    std::vector<std::pair<QString, QWidget *>> receiptFields() const;
    // Shows the first value the batch tool would refuse, on its page, and returns false.
    bool checkReceipts();
    void showSignature();

    QLineEdit *title_;
    QLineEdit *date_;
    QPlainTextEdit *letterText_;
    QPlainTextEdit *zeroLetterText_;
    QLineEdit *payeeName_;
    QLineEdit *payeeIban_;
    QLineEdit *payeeBic_;
    QPlainTextEdit *reminderText_;
    QLineEdit *reminderDate_;
    QLineEdit *payeeAddress_;
    QTabWidget *tabs_;
    QPlainTextEdit *issuer_;
    QLineEdit *taxOffice_;
    QLineEdit *taxNumber_;
    QLineEdit *exemptionNotice_;
    QLineEdit *assessmentPeriod_;
    QLineEdit *statusDetermination_;
    QLineEdit *purposes_;
    QComboBox *feesDeductible_;
    QLineEdit *place_;
    QPlainTextEdit *signer_;
    QLineEdit *machineNotified_;
    QLabel *signatureLabel_;
    QCheckBox *simplifiedNote_;
    QByteArray signature_;
    FilePrompt *signaturePrompt_ = nullptr;
    QLabel *problem_;
    QDialogButtonBox *buttons_;
};

// The dialog, shown modally over parent.
class DialogDocumentTextsPrompt final : public DocumentTextsPrompt {
public:
    explicit DialogDocumentTextsPrompt(QWidget *parent, FilePrompt *signaturePrompt = nullptr)
        : parent_(parent),
          signaturePrompt_(signaturePrompt)
    {}
    std::optional<documents::DocumentTexts> ask() override;

private:
    QWidget *parent_;
    FilePrompt *signaturePrompt_;
};

} // namespace app
