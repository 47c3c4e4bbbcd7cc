#include "app/documenttextsdialog.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace app {

namespace {

const QString kTitleKey = QStringLiteral("Dokumente/Titel");
const QString kDateKey = QStringLiteral("Dokumente/Datum");
const QString kLetterTextKey = QStringLiteral("Dokumente/Brieftext");
const QString kZeroLetterTextKey = QStringLiteral("Dokumente/BrieftextOhneBetrag");

QString defaultLetterText()
{
    return QStringLiteral("Bitte überweisen Sie den Gesamtbetrag bis zum … auf dieses Konto:\n"
                          "Kontoinhaber: …\n"
                          "IBAN: …\n"
                          "Verwendungszweck: Sponsorenlauf\n"
                          "\n"
                          "Mit freundlichen Grüßen\n");
}

} // namespace

DocumentTextsDialog::DocumentTextsDialog(QWidget *parent)
    : QDialog(parent),
      title_(new QLineEdit(this)),
      date_(new QLineEdit(this)),
      letterText_(new QPlainTextEdit(this)),
      zeroLetterText_(new QPlainTextEdit(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(QStringLiteral("Texte für Urkunden und Sponsorenbriefe"));
    const QSettings settings;
    const QDate today = QDate::currentDate();
    title_->setText(settings.value(kTitleKey, QStringLiteral("Sponsorenlauf %1").arg(today.year())).toString());
    date_->setText(settings.value(kDateKey, documents::GermanDate(today)).toString());
    letterText_->setPlainText(settings.value(kLetterTextKey, defaultLetterText()).toString());
    letterText_->setTabChangesFocus(true);
    zeroLetterText_->setPlainText(settings.value(kZeroLetterTextKey, documents::DefaultZeroLetterText()).toString());
    zeroLetterText_->setTabChangesFocus(true);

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
    layout->addWidget(buttons_);
    resize(560, 460);

    connect(buttons_, &QDialogButtonBox::accepted, this, &DocumentTextsDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &DocumentTextsDialog::reject);
    connect(title_, &QLineEdit::textChanged, this, &DocumentTextsDialog::updateOk);
    connect(date_, &QLineEdit::textChanged, this, &DocumentTextsDialog::updateOk);
    updateOk();
}

documents::DocumentTexts DocumentTextsDialog::texts() const
{
    return {title_->text().trimmed(), date_->text().trimmed(), letterText_->toPlainText(),
            zeroLetterText_->toPlainText()};
}

void DocumentTextsDialog::accept()
{
    if (!buttons_->button(QDialogButtonBox::Ok)->isEnabled())
        return;
    const documents::DocumentTexts chosen = texts();
    QSettings settings;
    settings.setValue(kTitleKey, chosen.title);
    settings.setValue(kDateKey, chosen.date);
    settings.setValue(kLetterTextKey, chosen.letterText);
    settings.setValue(kZeroLetterTextKey, chosen.zeroLetterText);
    // Not remembering them (a read-only configuration folder) only costs typing them again next
    // time; the documents of this run get the texts all the same, so no error is raised.
    settings.sync();
    QDialog::accept();
}

void DocumentTextsDialog::updateOk()
{
    buttons_->button(QDialogButtonBox::Ok)
        ->setEnabled(!title_->text().trimmed().isEmpty() && !date_->text().trimmed().isEmpty());
}

std::optional<documents::DocumentTexts> DialogDocumentTextsPrompt::ask()
{
    DocumentTextsDialog dialog(parent_);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.texts();
}

} // namespace app
