#include "app/documenttextsdialog.h"

#include "payments/account.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace app {

DocumentTextsDialog::DocumentTextsDialog(QWidget *parent)
    : QDialog(parent),
      title_(new QLineEdit(this)),
      date_(new QLineEdit(this)),
      letterText_(new QPlainTextEdit(this)),
      zeroLetterText_(new QPlainTextEdit(this)),
      payeeName_(new QLineEdit(this)),
      payeeIban_(new QLineEdit(this)),
      payeeBic_(new QLineEdit(this)),
      reminderText_(new QPlainTextEdit(this)),
      reminderDate_(new QLineEdit(this)),
      payeeAddress_(new QLineEdit(this)),
      problem_(new QLabel(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(QStringLiteral("Texte für Urkunden, Sponsorenbriefe und Zahlungserinnerungen"));
    const QSettings settings;
    const QDate today = QDate::currentDate();
    title_->setText(settings.value(textkeys::Title, QStringLiteral("Sponsorenlauf %1").arg(today.year())).toString());
    date_->setText(settings.value(textkeys::Date, documents::GermanDate(today)).toString());
    letterText_->setPlainText(settings.value(textkeys::LetterText, documents::DefaultLetterText(false)).toString());
    letterText_->setTabChangesFocus(true);
    zeroLetterText_->setPlainText(
        settings.value(textkeys::ZeroLetterText, documents::DefaultZeroLetterText()).toString());
    zeroLetterText_->setTabChangesFocus(true);
    payeeName_->setText(settings.value(textkeys::PayeeName).toString());
    payeeName_->setMaxLength(int(payments::MaxPayeeNameLength));
    payeeIban_->setText(payments::PrintedIban(settings.value(textkeys::PayeeIban).toString()));
    payeeIban_->setPlaceholderText(QStringLiteral("DE.. .... .... .... .... .."));
    payeeBic_->setText(settings.value(textkeys::PayeeBic).toString());
    payeeBic_->setPlaceholderText(QStringLiteral("optional"));
    reminderText_->setPlainText(settings.value(textkeys::ReminderText, documents::DefaultReminderText()).toString());
    reminderText_->setTabChangesFocus(true);
    reminderDate_->setText(documents::GermanDate(today));
    payeeAddress_->setText(settings.value(textkeys::PayeeAddress).toString());
    payeeAddress_->setPlaceholderText(QStringLiteral("z. B. Schulweg 1, 12345 Dorf (für die Absenderzeile)"));
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #b00020;"));
    problem_->hide();

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Veranstaltung:"), title_);
    form->addRow(QStringLiteral("&Datum:"), date_);
    auto *letterLabel =
        new QLabel(QStringLiteral("&Schlusstext der Sponsorenbriefe (z. B. die Bankverbindung):"), this);
    letterLabel->setBuddy(letterText_);
    auto *zeroLetterLabel = new QLabel(QStringLiteral("Schlusstext ohne &Betrag (für Briefe über 0,00 €):"), this);
    zeroLetterLabel->setBuddy(zeroLetterText_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(letterLabel);
    layout->addWidget(letterText_, 3);
    layout->addWidget(zeroLetterLabel);
    layout->addWidget(zeroLetterText_, 1);
    auto *account =
        new QGroupBox(QStringLiteral("Konto für die Überweisung (für den Zahlungscode auf den Briefen)"), this);
    auto *accountForm = new QFormLayout(account);
    accountForm->addRow(QStringLiteral("&Empfänger:"), payeeName_);
    accountForm->addRow(QStringLiteral("&IBAN:"), payeeIban_);
    accountForm->addRow(QStringLiteral("BI&C:"), payeeBic_);
    accountForm->addRow(QStringLiteral("A&nschrift:"), payeeAddress_);
    layout->addWidget(account);
    auto *reminderLabel = new QLabel(QStringLiteral("Schlusstext der &Zahlungserinnerung:"), this);
    reminderLabel->setBuddy(reminderText_);
    layout->addWidget(reminderLabel);
    layout->addWidget(reminderText_, 1);
    auto *reminderForm = new QFormLayout;
    reminderForm->addRow(QStringLiteral("Datum der Zahlungs&erinnerung:"), reminderDate_);
    layout->addLayout(reminderForm);
    layout->addWidget(problem_);
    layout->addWidget(buttons_);
    resize(560, 640);

    connect(buttons_, &QDialogButtonBox::accepted, this, &DocumentTextsDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &DocumentTextsDialog::reject);
    connect(title_, &QLineEdit::textChanged, this, &DocumentTextsDialog::updateOk);
    connect(date_, &QLineEdit::textChanged, this, &DocumentTextsDialog::updateOk);
    connect(reminderDate_, &QLineEdit::textChanged, this, &DocumentTextsDialog::updateOk);
    updateOk();
}

documents::DocumentTexts DocumentTextsDialog::texts() const
{
    documents::DocumentTexts texts{title_->text().trimmed(), date_->text().trimmed(), letterText_->toPlainText(),
                                   zeroLetterText_->toPlainText(), reminderText_->toPlainText()};
    texts.reminderDate = reminderDate_->text().trimmed();
    texts.payeeAddress = payeeAddress_->text().trimmed();
    // accept() refuses an account with a problem; before that there is none to give.
    texts.payee = payments::CheckPayee(payeeName_->text(), payeeIban_->text(), payeeBic_->text()).payee;
    return texts;
}

bool DocumentTextsDialog::checkPayee(std::optional<payments::PayeeAccount> &payee)
{
    problem_->hide();
    problem_->clear();
    const payments::PayeeCheck check = payments::CheckPayee(payeeName_->text(), payeeIban_->text(), payeeBic_->text());
    payee = check.payee;
    if (check.problems.empty())
        return true;
    const payments::PayeeProblem &problem = check.problems.front();
    problem_->setText(problem.reason);
    problem_->show();
    // The cursor goes to the field to correct.
    QLineEdit *const edits[] = {payeeName_, payeeIban_, payeeBic_}; // in the order of PayeeField
    QLineEdit *edit = edits[int(problem.field)];
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    return false;
}

void DocumentTextsDialog::accept()
{
    if (!buttons_->button(QDialogButtonBox::Ok)->isEnabled())
        return;
    std::optional<payments::PayeeAccount> payee;
    if (!checkPayee(payee))
        return;
    const documents::DocumentTexts chosen = texts();
    QSettings settings;
    settings.setValue(textkeys::Title, chosen.title);
    settings.setValue(textkeys::Date, chosen.date);
    settings.setValue(textkeys::LetterText, chosen.letterText);
    settings.setValue(textkeys::ZeroLetterText, chosen.zeroLetterText);
    settings.setValue(textkeys::ReminderText, chosen.reminderText);
    settings.setValue(textkeys::PayeeName, payee ? payee->name : QString());
    settings.setValue(textkeys::PayeeIban, payee ? payee->iban : QString());
    settings.setValue(textkeys::PayeeBic, payee ? payee->bic : QString());
    settings.setValue(textkeys::PayeeAddress, payeeAddress_->text().trimmed());
    // Not remembering them (a read-only configuration folder) only costs typing them again next
    // time; the documents of this run get the texts all the same, so no error is raised.
    settings.sync();
    QDialog::accept();
}

void DocumentTextsDialog::updateOk()
{
    buttons_->button(QDialogButtonBox::Ok)
        ->setEnabled(!title_->text().trimmed().isEmpty() && !date_->text().trimmed().isEmpty()
                     && !reminderDate_->text().trimmed().isEmpty());
}

std::optional<documents::DocumentTexts> DialogDocumentTextsPrompt::ask()
{
    DocumentTextsDialog dialog(parent_);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.texts();
}

} // namespace app
