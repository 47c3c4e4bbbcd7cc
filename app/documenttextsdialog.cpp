/*
 * Asks for the texts, the payee account and the receipt data that certificates, letters and
 * reminders are printed with, on two tabs. The constructor fills the fields from the application
 * settings, or with defaults where nothing is stored. On OK, accept() checks the account and then
 * the receipt data, and stores the entries only when both pass; otherwise the dialog stays open
 * with one message below the tabs. DialogDocumentTextsPrompt runs a fresh dialog for each request
 * and reads texts() after it was accepted.
 */
#include "app/documenttextsdialog.h"

#include "payments/account.h"

#include "app/filedialogs.h"
#include "platform/errors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QVBoxLayout>

namespace app {

// All fields are created in the initializer list, because buildReceiptPage() and updateOk(),
// called further down, already use them. The layouts place them on their pages later.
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
      tabs_(new QTabWidget(this)),
      issuer_(new QPlainTextEdit(this)),
      taxOffice_(new QLineEdit(this)),
      taxNumber_(new QLineEdit(this)),
      exemptionNotice_(new QLineEdit(this)),
      assessmentPeriod_(new QLineEdit(this)),
      statusDetermination_(new QLineEdit(this)),
      purposes_(new QLineEdit(this)),
      feesDeductible_(new QComboBox(this)),
      place_(new QLineEdit(this)),
      signer_(new QPlainTextEdit(this)),
      machineNotified_(new QLineEdit(this)),
      signatureLabel_(new QLabel(this)),
      simplifiedNote_(new QCheckBox(this)),
      problem_(new QLabel(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(QStringLiteral("Texte für Urkunden, Sponsorenbriefe und Zahlungserinnerungen"));
    const QSettings settings;
    const QDate today = QDate::currentDate();
    // A remembered title wins over the default, so the current year appears only while no title is
    // stored. The date below works the same way.
    title_->setText(settings.value(textkeys::Title, QStringLiteral("Sponsorenlauf %1").arg(today.year())).toString());
    date_->setText(settings.value(textkeys::Date, documents::GermanDate(today)).toString());
    letterText_->setPlainText(settings.value(textkeys::LetterText, documents::DefaultLetterText(false)).toString());
    // Tab moves on to the next field instead of putting a tab character into the letter.
    letterText_->setTabChangesFocus(true);
    zeroLetterText_->setPlainText(
        settings.value(textkeys::ZeroLetterText, documents::DefaultZeroLetterText()).toString());
    zeroLetterText_->setTabChangesFocus(true);
    payeeName_->setText(settings.value(textkeys::PayeeName).toString());
    // Set after the text, the limit also cuts a remembered name that is too long.
    payeeName_->setMaxLength(int(payments::MaxPayeeNameLength));
    // Shown in the printed form, whereas accept() stores the IBAN as the payee check returns it.
    payeeIban_->setText(payments::PrintedIban(settings.value(textkeys::PayeeIban).toString()));
    payeeIban_->setPlaceholderText(QStringLiteral("DE.. .... .... .... .... .."));
    payeeBic_->setText(settings.value(textkeys::PayeeBic).toString());
    payeeBic_->setPlaceholderText(QStringLiteral("optional"));
    reminderText_->setPlainText(settings.value(textkeys::ReminderText, documents::DefaultReminderText()).toString());
    reminderText_->setTabChangesFocus(true);
    // Unlike the event's date, this one is not remembered: each dialog starts with today.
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
    // Labels added straight to a box layout need their buddy set by hand for the Alt shortcut to
    // reach the field; QFormLayout does this itself for rows given as text.
    letterLabel->setBuddy(letterText_);
    auto *zeroLetterLabel = new QLabel(QStringLiteral("Schlusstext ohne &Betrag (für Briefe über 0,00 €):"), this);
    zeroLetterLabel->setBuddy(zeroLetterText_);
    auto *textsPage = new QWidget(this);
    auto *layout = new QVBoxLayout(textsPage);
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
    // The order of the two tabs has to match TextsPage and ReceiptPage, which checkPayee() and
    // checkReceipts() use to turn to the page with the problem.
    tabs_->addTab(textsPage, QStringLiteral("&Texte"));
    tabs_->addTab(buildReceiptPage(), QStringLiteral("Zu&wendungsbestätigungen"));
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(tabs_);
    // Outside the tabs, so a message can be read whichever page is open.
    outer->addWidget(problem_);
    outer->addWidget(buttons_);
    resize(560, 680);

    connect(buttons_, &QDialogButtonBox::accepted, this, &DocumentTextsDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &DocumentTextsDialog::reject);
    connect(title_, &QLineEdit::textChanged, this, &DocumentTextsDialog::updateOk);
    connect(date_, &QLineEdit::textChanged, this, &DocumentTextsDialog::updateOk);
    connect(reminderDate_, &QLineEdit::textChanged, this, &DocumentTextsDialog::updateOk);
    // The fields were filled before the signals were connected, so the state of OK has to be
    // worked out once here. A remembered title that is empty disables it from the start.
    updateOk();
}

// Reads the fields as they are now and can be called at any time. Single-line values are trimmed,
// the closing texts are passed on exactly as typed.
documents::DocumentTexts DocumentTextsDialog::texts() const
{
    // The first five members are filled by position, so this list depends on their order in
    // DocumentTexts.
    documents::DocumentTexts texts{title_->text().trimmed(), date_->text().trimmed(), letterText_->toPlainText(),
                                   zeroLetterText_->toPlainText(), reminderText_->toPlainText()};
    texts.reminderDate = reminderDate_->text().trimmed();
    texts.payeeAddress = payeeAddress_->text().trimmed();
    // accept() refuses an account with a problem; before that there is none to give.
    texts.payee = payments::CheckPayee(payeeName_->text(), payeeIban_->text(), payeeBic_->text()).payee;
    texts.receipts = receiptSettings();
    return texts;
}

// Hands out the account through payee and returns whether the three fields are free of problems.
// True can come with no account, which accept() allows for. Of several problems only the first is
// shown; the next one appears on the following attempt.
bool DocumentTextsDialog::checkPayee(std::optional<payments::PayeeAccount> &payee)
{
    // The message of an earlier attempt goes first, so it does not stay behind once the account is
    // right.
    problem_->hide();
    problem_->clear();
    const payments::PayeeCheck check = payments::CheckPayee(payeeName_->text(), payeeIban_->text(), payeeBic_->text());
    payee = check.payee;
    if (check.problems.empty())
        return true;
    const payments::PayeeProblem &problem = check.problems.front();
    problem_->setText(problem.reason);
    problem_->show();
    // The page is turned before the focus is set, so that the field is visible when the cursor
    // gets there.
    tabs_->setCurrentIndex(TextsPage);
    // The cursor goes to the field to correct.
    QLineEdit *const edits[] = {payeeName_, payeeIban_, payeeBic_}; // in the order of PayeeField
    QLineEdit *edit = edits[int(problem.field)];
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    return false;
}

void DocumentTextsDialog::accept()
{
    // accept() can also be called without a click on OK, so the rule that updateOk() puts into the
    // button is applied here again.
    if (!buttons_->button(QDialogButtonBox::Ok)->isEnabled())
        return;
    std::optional<payments::PayeeAccount> payee;
    // The account is checked first, and a problem there skips the receipt check; both write to the
    // same message label.
    if (!checkPayee(payee) || !checkReceipts())
        return;
    const documents::DocumentTexts chosen = texts();
    QSettings settings;
    settings.setValue(textkeys::Title, chosen.title);
    settings.setValue(textkeys::Date, chosen.date);
    settings.setValue(textkeys::LetterText, chosen.letterText);
    settings.setValue(textkeys::ZeroLetterText, chosen.zeroLetterText);
    settings.setValue(textkeys::ReminderText, chosen.reminderText);
    // Without an account empty strings are stored, so an account cleared by the user does not
    // return in the next dialog.
    settings.setValue(textkeys::PayeeName, payee ? payee->name : QString());
    settings.setValue(textkeys::PayeeIban, payee ? payee->iban : QString());
    settings.setValue(textkeys::PayeeBic, payee ? payee->bic : QString());
    settings.setValue(textkeys::PayeeAddress, payeeAddress_->text().trimmed());
    // The whole group is cleared before writing, since the loop below sets only the keys in the
    // map; a key left out of it would otherwise keep its old value.
    settings.remove(textkeys::ReceiptGroup);
    // value() cannot fail here, because texts() fills in the receipts every time.
    const QMap<QString, QString> receipts = payments::ToEventSettings(chosen.receipts.value());
    for (auto it = receipts.constBegin(); it != receipts.constEnd(); ++it)
        settings.setValue(textkeys::ReceiptGroup + u'/' + it.key(), it.value());
    // Not remembering them (a read-only configuration folder) only costs typing them again next
    // time; the documents of this run get the texts all the same, so no error is raised.
    settings.sync();
    QDialog::accept();
}

// OK needs a title, a date and a reminder date, and blanks alone do not count. Whether dates,
// account and receipt data are right is left to accept(), so the button does not flicker while
// they are being typed.
void DocumentTextsDialog::updateOk()
{
    buttons_->button(QDialogButtonBox::Ok)
        ->setEnabled(!title_->text().trimmed().isEmpty() && !date_->text().trimmed().isEmpty()
                     && !reminderDate_->text().trimmed().isEmpty());
}

// Builds the second tab and fills it with the receipt data accepted last. The constructor calls it
// once, after the members exist.
QWidget *DocumentTextsDialog::buildReceiptPage()
{
    auto *page = new QWidget(this);
    issuer_->setTabChangesFocus(true);
    issuer_->setPlaceholderText(QStringLiteral("Name und Anschrift des Vereins, mehrere Zeilen"));
    signer_->setTabChangesFocus(true);
    signer_->setPlaceholderText(QStringLiteral("Name und Funktion, z. B. Anna Schmidt, Vorsitzende"));
    // Leaves room for about five lines, so the two boxes do not push the other rows off the page.
    for (QPlainTextEdit *edit : {issuer_, signer_})
        edit->setMaximumHeight(edit->fontMetrics().lineSpacing() * 5);
    taxNumber_->setPlaceholderText(QStringLiteral("z. B. 12/345/67890"));
    for (QLineEdit *date : {exemptionNotice_, statusDetermination_, machineNotified_})
        date->setPlaceholderText(QStringLiteral("TT.MM.JJJJ"));
    assessmentPeriod_->setPlaceholderText(QStringLiteral("z. B. 2022 bis 2024"));
    purposes_->setPlaceholderText(QStringLiteral("setzt \"Förderung …\" fort, z. B. der Erziehung"));
    // The index carries the meaning: 0 not stated, 1 yes, 2 no. setReceiptSettings() and
    // receiptSettings() both rely on this order.
    feesDeductible_->addItems({QString(), QStringLiteral("ja"), QStringLiteral("nein")});
    signatureLabel_->setTextFormat(Qt::PlainText);
    simplifiedNote_->setText(
        QStringLiteral("Auf den Sponsorenbriefen bis 300 € den vereinfachten Zuwendungsnachweis drucken "
                       "(§ 50 Abs. 4 EStDV)"));
    auto *chooseSignature = new QPushButton(QStringLiteral("Bild &wählen…"), page);
    auto *dropSignature = new QPushButton(QStringLiteral("Bild ent&fernen"), page);
    auto *signatureRow = new QHBoxLayout;
    signatureRow->addWidget(signatureLabel_, 1);
    signatureRow->addWidget(chooseSignature);
    signatureRow->addWidget(dropSignature);
    auto *form = new QFormLayout(page);
    form->addRow(QStringLiteral("&Aussteller:"), issuer_);
    form->addRow(QStringLiteral("&Finanzamt:"), taxOffice_);
    form->addRow(QStringLiteral("&Steuernummer:"), taxNumber_);
    form->addRow(QStringLiteral("Frei&stellungsbescheid vom:"), exemptionNotice_);
    form->addRow(QStringLiteral("&Veranlagungszeitraum:"), assessmentPeriod_);
    form->addRow(QStringLiteral("oder Feststellung nach § &60a AO vom:"), statusDetermination_);
    form->addRow(QStringLiteral("&Zwecke (Förderung …):"), purposes_);
    form->addRow(QStringLiteral("&Mitgliedsbeiträge abziehbar:"), feesDeductible_);
    form->addRow(QStringLiteral("&Ort:"), place_);
    form->addRow(QStringLiteral("&Unterzeichner:"), signer_);
    form->addRow(QStringLiteral("Maschinelle Erstellung angezeigt &am:"), machineNotified_);
    form->addRow(QStringLiteral("Unterschriftsbild:"), signatureRow);
    form->addRow(simplifiedNote_);
    connect(chooseSignature, &QPushButton::clicked, this, [this] {
        // Until setSignaturePrompt() has supplied a prompt, the button does nothing.
        if (!signaturePrompt_)
            return;
        const std::optional<QString> path = signaturePrompt_->ask(FilePrompt::Mode::Open, QString(), QString(),
                                                                  QStringLiteral("Unterschriftsbild (PNG) wählen"));
        if (path)
            loadSignature(*path);
    });
    // Clears the image in this dialog only; the remembered one stays until the dialog is accepted.
    connect(dropSignature, &QPushButton::clicked, this, [this] {
        signature_.clear();
        showSignature();
    });

    // The club's data accepted last.
    const QSettings settings;
    QMap<QString, QString> stored;
    // Keys that were never stored are left out of the map instead of being entered as empty
    // values.
    for (const QString &key : payments::ReceiptEventKeys())
        if (const QVariant value = settings.value(textkeys::ReceiptGroup + u'/' + key); value.isValid())
            stored.insert(key, value.toString());
    payments::ReceiptSettings remembered;
    try {
        // If this throws, the assignment does not happen and remembered keeps its defaults, so all
        // receipt fields start blank, not just the damaged one.
        remembered = payments::FromEventSettings(stored);
    } catch (const platform::AppError &) {
        // A damaged remembered value only costs typing the data again.
    }
    setReceiptSettings(remembered);
    return page;
}

// The counterpart of receiptSettings(): it overwrites every receipt field, including the image and
// the check box. A new setting has to be added to both.
void DocumentTextsDialog::setReceiptSettings(const payments::ReceiptSettings &settings)
{
    // An unset date becomes an empty field rather than some odd text, and fieldDate() turns the
    // empty field back into an unset date.
    const auto date = [](const QDate &day) { return day.isValid() ? payments::ReceiptDate(day) : QString(); };
    issuer_->setPlainText(settings.issuer);
    taxOffice_->setText(settings.taxOffice);
    taxNumber_->setText(settings.taxNumber);
    exemptionNotice_->setText(date(settings.exemptionNotice));
    assessmentPeriod_->setText(settings.assessmentPeriod);
    statusDetermination_->setText(date(settings.statusDetermination));
    purposes_->setText(settings.purposes);
    feesDeductible_->setCurrentIndex(settings.membershipFeesDeductible ? (*settings.membershipFeesDeductible ? 1 : 2)
                                                                       : 0);
    place_->setText(settings.place);
    signer_->setPlainText(settings.signer);
    machineNotified_->setText(date(settings.machineNotifiedOn));
    signature_ = settings.signatureImage;
    simplifiedNote_->setChecked(settings.simplifiedNote);
    showSignature();
}

void DocumentTextsDialog::showSignature()
{
    // The size is rounded up to full KB: 2048 bytes give 3071 / 1024 = 2, 2049 bytes give 3072 /
    // 1024 = 3, and even 1 byte shows as 1 KB.
    signatureLabel_->setText(signature_.isEmpty()
                                 ? QStringLiteral("keines (Unterschrift von Hand)")
                                 : QStringLiteral("PNG-Bild, %1 KB").arg((signature_.size() + 1023) / 1024));
}

// Replaces the image only when the file could be read. On failure the assignment is skipped, so
// the earlier image and its label stay, and the reason appears below the tabs.
bool DocumentTextsDialog::loadSignature(const QString &path)
{
    problem_->hide();
    try {
        signature_ = payments::ReadSignatureImage(path, QFileInfo(path).fileName());
    } catch (const platform::AppError &error) {
        problem_->setText(error.message());
        problem_->show();
        return false;
    }
    showSignature();
    return true;
}

// The typed fields with the keys their values are checked under. checkReceipts() walks them in
// this order, so it also decides which of several problems is reported first. The fee choice, the
// image and the check box are not typed and are not listed.
std::vector<std::pair<QString, QWidget *>> DocumentTextsDialog::receiptFields() const
{
    // By the settings file's keys, so that a message names the key the treasurer knows.
    return {{QStringLiteral("Aussteller"), issuer_},
            {QStringLiteral("Finanzamt"), taxOffice_},
            {QStringLiteral("Steuernummer"), taxNumber_},
            {QStringLiteral("Freistellungsbescheid"), exemptionNotice_},
            {QStringLiteral("Veranlagungszeitraum"), assessmentPeriod_},
            {QStringLiteral("Feststellung60a"), statusDetermination_},
            {QStringLiteral("Zwecke"), purposes_},
            {QStringLiteral("Ort"), place_},
            {QStringLiteral("Unterzeichner"), signer_},
            {QStringLiteral("MaschinellAngezeigtAm"), machineNotified_}};
}

namespace {

// The text of a field as it is checked and stored. The field must be a QLineEdit or a
// QPlainTextEdit, as the second cast is used without a test.
QString fieldText(QWidget *field)
{
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return line->text().trimmed();
    // Blank lines around a multi-line value are left out; inner lines keep their text.
    QStringList lines;
    for (const QString &line : qobject_cast<QPlainTextEdit *>(field)->toPlainText().split(u'\n'))
        lines.append(line.trimmed());
    // Only empty lines at the two ends go: "", "Verein", "", "Weg 1", "" becomes "Verein", "",
    // "Weg 1". A box with nothing but blanks gives an empty string.
    while (!lines.isEmpty() && lines.front().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

// Gives an invalid date both for an empty field and for one that is no date, such as 31.02.2024.
// Callers cannot tell the two apart, so typing errors have to be found in the text itself.
QDate fieldDate(QWidget *field)
{
    return QDate::fromString(fieldText(field), QStringLiteral("dd.MM.yyyy"));
}

} // namespace

// Collects the receipt fields without judging them; a mistyped date just comes out as unset.
// checkReceipts() uses it for the combined check and texts() for the result.
payments::ReceiptSettings DocumentTextsDialog::receiptSettings() const
{
    payments::ReceiptSettings settings;
    settings.issuer = fieldText(issuer_);
    settings.taxOffice = fieldText(taxOffice_);
    settings.taxNumber = fieldText(taxNumber_);
    settings.exemptionNotice = fieldDate(exemptionNotice_);
    settings.assessmentPeriod = fieldText(assessmentPeriod_);
    settings.statusDetermination = fieldDate(statusDetermination_);
    settings.purposes = fieldText(purposes_);
    // Index 0 leaves the value unset, which differs from "nein": that sets it to false.
    if (feesDeductible_->currentIndex() > 0)
        settings.membershipFeesDeductible = feesDeductible_->currentIndex() == 1;
    settings.place = fieldText(place_);
    settings.signer = fieldText(signer_);
    settings.machineNotifiedOn = fieldDate(machineNotified_);
    settings.signatureImage = signature_;
    settings.simplifiedNote = simplifiedNote_->isChecked();
    return settings;
}

// Checks each typed value first and the combination after that. The order matters, because
// receiptSettings() turns a mistyped date into an unset one, and the combined check would then see
// a missing date instead of a wrong one.
bool DocumentTextsDialog::checkReceipts()
{
    // Shows the message, turns to the receipt page and returns false, so a check can end with its
    // result. The field may be null when no single field is to blame.
    const auto refuse = [this](const QString &message, QWidget *field) {
        problem_->setText(message);
        problem_->show();
        tabs_->setCurrentIndex(ReceiptPage);
        if (field)
            field->setFocus(Qt::OtherFocusReason);
        return false;
    };
    for (const auto &[key, field] : receiptFields())
        if (const std::optional<QString> problem = payments::CheckReceiptValue(key, fieldText(field)))
            return refuse(*problem, field);
    if (const std::optional<QString> problem = payments::CheckReceiptCombination(receiptSettings()))
        return refuse(*problem, nullptr);
    return true;
}

// Nothing is returned on cancel, and what was typed is lost, since the dialog lives only for this
// call and stores its fields in accept() alone.
std::optional<documents::DocumentTexts> DialogDocumentTextsPrompt::ask()
{
    DocumentTextsDialog dialog(parent_);
    // Has to come before exec(), or the button for choosing an image would have no prompt to open.
    dialog.setSignaturePrompt(signaturePrompt_);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.texts();
}

} // namespace app
