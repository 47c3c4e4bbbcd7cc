#pragma once

#include "app/cashpaymentdialog.h"
#include "app/eventcontroller.h"
#include "app/eventwindow.h"
#include "app/filedialogs.h"
#include "app/handbookdialog.h"
#include "app/lapprotocoldialog.h"
#include "app/mainwindow.h"
#include "app/paymentsdialog.h"
#include "app/resultsdialog.h"
#include "app/savecommands.h"
#include "app/statustext.h"
#include "evaluation/evaluationfigures.h"
#include "sponsoring/listchecks.h"
#include "sponsoring/lists.h"
#include "sponsoring/settlement.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QMenu;

namespace app {

class EventDay;

// The program's window: the described client area (TForm1) under a menu bar, with a status bar
// below it. Every menu entry that repeats a button runs the button's handler; the others are
// the commands beyond the described window. The results and the lap protocol follow the laps,
// the lists and the minimum lap time while they are open, and so does the status bar: what is
// loaded, how many passages count (or a warning when too many do not) and the start numbers
// the lists do not know. None of this touches the described controls or the lap state.
class AppWindow : public QMainWindow, public EventWindow {
    Q_OBJECT
public:
    explicit AppWindow(WindowSeams seams = {}, QWidget *parent = nullptr);
    ~AppWindow() override;

    QMainWindow &mainWindow() override { return *this; }
    TForm1 &form() override { return *form_; }
    QMenu *fileMenu() const override { return fileMenu_; }
    QMenu *evaluationMenu() const { return evaluationMenu_; }
    QMenu *paymentsMenu() const { return paymentsMenu_; }
    QMenu *helpMenu() const override { return helpMenu_; }
    // The entry of a menu by its text, without the "&" marks; nullptr when there is none.
    QAction *action(const QString &text) const;
    QLabel *statusLabel() const { return status_; }
    StatusText *figuresLabel() const { return figures_; }
    StatusText *findingsLabel() const { return findings_; }

    // The lists the event's session holds.
    const std::optional<sponsoring::ParticipantList> &participantList() const override;
    const std::optional<sponsoring::SponsorList> &sponsorList() const;
    ResultsDialog *resultsDialog() const { return results_; }
    LapProtocolDialog *protocolDialog() const { return protocol_; }
    EventDay &eventDay() { return *eventDay_; }
    PaymentsDialog *paymentsDialog() const { return payments_; }

    void loadParticipantList();
    void loadSponsorList();
    // The same without the dialog.
    void loadParticipantListFrom(const QString &path);
    void loadSponsorListFrom(const QString &path);
    void saveSettlement();
    void saveCertificates();
    void saveLetters();
    void printOutput();
    void listsChanged() override;
    EventController &events() override { return *events_; }
    void showResults();
    void showProtocol(int number = 0);
    void chooseMinLapTime();
    // "Zahlungen": all of them need an open event file and say so without one.
    void readBankStatements();
    void readBankStatementsFrom(const QStringList &paths);
    void showPayments();
    void saveReminders();
    // zahlungen.csv and buchungen.csv into a folder, or one workbook, as the batch tool writes them.
    void savePaymentList();
    // The settlement's or the payments' tables: a workbook, or CSV files into a folder.
    struct TableWriters {
        std::function<std::unique_ptr<output::StagedFile>(const QString &target)> workbook;
        std::function<std::vector<sponsoring::NamedBytes>()> csvFiles;
        std::function<std::vector<std::unique_ptr<output::StagedFile>>(const QString &folder)> stageCsv;
    };
    void saveTables(const QString &title, const QString &label, const QString &csvKind, const TableWriters &writers);
    // Asks for the assignment of a booking of the current ledger and stores it.
    void editAssignment(std::size_t booking);
    // The same without the dialog: shares as the ledger checks them; stored in the event file
    // at once, and the payments dialog follows.
    void assignBooking(std::size_t booking, const std::vector<payments::Share> &shares);
    void unassignBooking(std::size_t booking);
    // Sets a booking aside as no sponsor's payment; stored at once, undone by unassignBooking.
    void markNoSponsorPayment(std::size_t booking);
    // The ledger of the open event under the current settlement.
    payments::Ledger currentLedger();

    // Cash (cashcommands.cpp). "Barzahlung erfassen…": the dialog stores each entry through
    // addCashPayment and takes it back through removeCashPayment; the payments dialog follows.
    void enterCashPayments();
    // What the dialog is given: the sponsors with their open amounts, and the two commands below.
    CashPaymentDialog::Seams cashDialogSeams();
    payments::CashPayment addCashPayment(const payments::CashPayment &payment);
    void removeCashPayment(qint64 id);
    // "Kassenliste je Klasse als PDF speichern…".
    void saveCashLists();
    // "Kontoauszug entfernen…": asks which stored statement, then whether its bookings and their
    // assignments may go.
    void removeStatement();
    void removeStatementAt(std::size_t index);
    // Donation receipts (receiptcommands.cpp), on the event's register. "Zuwendungsbestätigungen
    // als PDF speichern…": every receipt due, recorded in the event before its PDF is written.
    void issueReceipts();
    // The same on a given day (the issue date printed), without asking for the target first.
    void issueReceiptsTo(const QString &target, const QDate &issueDate);
    // "Zuwendungsbestätigung stornieren…": which receipt, then the reason (required).
    void cancelReceipt();
    // "Kopie speichern…": a stored receipt written again, marked "Kopie".
    void saveReceiptCopy();
    // "Verzeichnis der Zuwendungsbestätigungen speichern…": zuwendungen.csv.
    void saveReceiptRegister();
    // The tick "Firma (Sponsoring)" of the payments dialog: stored in the event at once.
    void tickCompany(int sponsor, bool company);
    // "Zahler bestätigen…": which payment held back as "Zahler weicht vom Sponsor ab" is the
    // sponsor's gift after all; stored in the event at once.
    void confirmPayer();
    // Every file the window reads from and may read again: the lap files (watched ones too),
    // the lists, the bank statements and the open event file. No output may be one of them.
    QStringList inputFiles() const override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *addEntry(QMenu *menu, const QString &text, void (TForm1::*handler)(), const QKeySequence &shortcut = {});
    QAction *addCommand(QMenu *menu, const QString &text, void (AppWindow::*command)(),
                        const QKeySequence &shortcut = {});
    // Runs a command; an invalid time text is reported with the first record that holds it.
    template <typename Body>
    void handle(Body &&body)
    {
        RunHandler(form_->errorDisplay(), [this, &body] {
            try {
                body();
            } catch (platform::TimeTextError &error) {
                AddTimeTextPosition(form_->state(), error);
                throw;
            }
        });
    }
    // The counts under the current minimum lap time, settled with the lists loaded; an invalid
    // time text is reported as the summary reports it, before any dialog opens.
    sponsoring::Settlement settle();
    // A name from dialog, completed with suffix where it has none, that may be written: a new
    // file, or an existing one the user agreed to replace.
    std::optional<QString> chooseTarget(FileDialog &dialog, const QString &suffix);
    enum class PdfKind { Certificates, Letters, Reminders };
    void addCashCommands();
    void addReceiptCommands();
    // The sponsors the Sponsorenliste marks "Firma" in column Art.
    QSet<int> listedCompanies() const;
    // Which receipt of the event's register (valid ones only with validOnly); nothing when the
    // user cancels. Throws platform::AppError when there is none to choose.
    std::optional<QString> chooseReceipt(const QString &title, const QString &question, bool validOnly);
    // A double-click on a cash entry offers to take it out again.
    void askToRemoveCash(const payments::LedgerBooking &booking);
    void savePdf(FileDialog &dialog, PdfKind kind);

    // False when the minimum lap time warning stands and the user does not want to go on.
    bool confirmDespiteMinimumWarning();
    // How long "Gespeichert: …" stands in the status bar.
    static constexpr int SavedMessageMs = 5000;
    // "Gespeichert: abrechnung.xlsx" for a few seconds.
    void reportSaved(const QStringList &paths);
    // The status bar's fields, filled by updateStatus().
    void buildStatusBar();
    void printResults();
    void refreshViews();
    void updateStatus();
    // The figures under the current minimum; nothing without laps or when a time text cannot be
    // read (figuresError_ says why).
    std::optional<evaluation::LapFigures> currentFigures();
    sponsoring::ListFindings currentFindings() const;
    laps::ByParticipant<QString> participantNames() const;
    // The event's title reaches the audience view: at start, with another event and with
    // texts accepted anew.
    void showEventTitle();
    void showAbout();
    void showHandbook();

    TForm1 *form_;
    std::unique_ptr<DocumentTextsPrompt> ownDocumentTexts_;
    DocumentTextsPrompt *documentTexts_;
    std::unique_ptr<DocumentTextsPrompt> titleFollowing_;
    std::function<void(const QStringList &, const QString &)> print_;
    std::function<void(const ResultsPrintout &)> printResults_;
    FileDialog listDialog_;
    FileDialog settlementDialog_;
    FileDialog folderDialog_;
    FileDialog pdfDialog_;
    FileDialog protocolSaveDialog_;
    QPointer<ResultsDialog> results_;
    QPointer<LapProtocolDialog> protocol_;
    QPointer<HandbookDialog> handbook_;
    QPointer<PaymentsDialog> payments_;
    FileDialog statementDialog_;
    FileDialog receiptDialog_;
    QMenu *fileMenu_;
    QMenu *evaluationMenu_;
    QMenu *paymentsMenu_;
    QMenu *helpMenu_;
    QLabel *status_;
    EventDay *eventDay_;
    std::unique_ptr<EventController> events_;
    StatusText *figures_;
    StatusText *findings_;
    // The counts of the last evaluation for the status bar, until the laps or the minimum change.
    std::optional<evaluation::LapFigures> figuresNow_;
    qint32 figuresMinimum_ = 0;
    bool figuresStale_ = true;
    bool statusPending_ = false;
    QString figuresError_;
};

} // namespace app
