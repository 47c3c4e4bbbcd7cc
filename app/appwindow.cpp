/*
 * Builds the main window around TForm1 and keeps everything beside the form in step with the laps,
 * the lists, the minimum lap time and the open event. Changes arrive as signals from form_,
 * through the list loaders or through listsChanged(), and go to refreshViews() for the open
 * dialogs and to updateStatus() for the status bar. Figures, settlement and ledger are derived on
 * demand from the form's lap state and the session in events_; of these, the window keeps only the
 * status bar's figures. Commands that may fail run their body in handle(), so errors end up in the
 * form's error display. The results, protocol, handbook and payments dialogs are held by QPointer
 * and delete themselves on close, so a null pointer means not open.
 */
#include "app/appwindow.h"

#include "app/assignmentdialog.h"
#include "app/eventday.h"
#include "app/handbookdialog.h"
#include "app/handentrydialog.h"
#include "app/lapprotocoldialog.h"
#include "app/minlaptimedialog.h"
#include "app/printing.h"
#include "app/resultsdialog.h"
#include "app/savecommands.h"
#include "evaluation/laprule.h"
#include "platform/regional.h"
#include "session/receiptrecords.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace app {

namespace {

// Tells when texts were accepted: they may hold a new title.
class AcceptedTextsPrompt final : public DocumentTextsPrompt {
public:
    // The inner prompt is borrowed, not owned, and has to outlive this wrapper; the callback is
    // copied in.
    AcceptedTextsPrompt(DocumentTextsPrompt *inner, std::function<void()> accepted)
        : inner_(inner),
          accepted_(std::move(accepted))
    {}
    std::optional<documents::DocumentTexts> ask() override
    {
        // The inner prompt does the asking. An empty answer is passed on without calling
        // accepted_, so only texts really given lead to a new title.
        std::optional<documents::DocumentTexts> texts = inner_->ask();
        if (texts)
            accepted_();
        return texts;
    }

private:
    DocumentTextsPrompt *inner_;
    std::function<void()> accepted_;
};

} // namespace

// form_ comes first because the dialogs below are built on its file prompt. The window makes its
// own texts prompt only when the seams bring none, and documentTexts_ then points at whichever is
// in use without owning it.
AppWindow::AppWindow(WindowSeams seams, QWidget *parent)
    : QMainWindow(parent),
      form_(new TForm1(seams, this)),
      ownDocumentTexts_(seams.documentTexts ? nullptr
                                            : std::make_unique<DialogDocumentTextsPrompt>(this, &form_->filePrompt())),
      documentTexts_(seams.documentTexts ? seams.documentTexts : ownDocumentTexts_.get()),
      print_(seams.print),
      printResults_(seams.printResults),
      listDialog_(FilePrompt::Mode::Open, form_->filePrompt()),
      settlementDialog_(FilePrompt::Mode::Save, form_->filePrompt()),
      folderDialog_(FilePrompt::Mode::Folder, form_->filePrompt()),
      pdfDialog_(FilePrompt::Mode::Save, form_->filePrompt()),
      protocolSaveDialog_(FilePrompt::Mode::Save, form_->filePrompt()),
      statementDialog_(FilePrompt::Mode::Open, form_->filePrompt(), QStringLiteral("Kontoauszug einlesen")),
      receiptDialog_(FilePrompt::Mode::Save, form_->filePrompt())
{
    // Printers passed in through the seams win; the defaults print with this window as parent and
    // report to the form's error display.
    if (!print_)
        print_ = [this](const QStringList &lines, const QString &title) {
            PrintTextLines(this, lines, title, form_->errorDisplay());
        };
    if (!printResults_)
        printResults_ = [this](const ResultsPrintout &printout) {
            PrintResults(this, printout, form_->errorDisplay());
        };
    setWindowTitle(QStringLiteral("Auswertung Sponsorenlauf"));
    setCentralWidget(form_);

    // Entries made with addEntry run a handler of the form, those made with addCommand a method of
    // this window. The file menu has to be filled before the EventController is created below, as
    // that is handed the menu.
    fileMenu_ = menuBar()->addMenu(QStringLiteral("&Datei"));
    addEntry(fileMenu_, QStringLiteral("Datei &hinzufügen…"), &TForm1::AddClick, QKeySequence(Qt::CTRL | Qt::Key_O));
    addEntry(fileMenu_, QStringLiteral("Datei &entfernen…"), &TForm1::RemoveFileClick);
    addEntry(fileMenu_, QStringLiteral("&Neu beginnen"), &TForm1::RestartClick);
    fileMenu_->addSeparator();
    addCommand(fileMenu_, QStringLiteral("&Teilnehmerliste laden…"), &AppWindow::loadParticipantList);
    addCommand(fileMenu_, QStringLiteral("S&ponsorenliste laden…"), &AppWindow::loadSponsorList);
    fileMenu_->addSeparator();
    addEntry(fileMenu_, QStringLiteral("&Rundendaten speichern…"), &TForm1::AllesSpeichernClick);
    addEntry(fileMenu_, QStringLiteral("&Zusammenfassung speichern…"), &TForm1::ZusammenfassungClick);
    addCommand(fileMenu_, QStringLiteral("&Abrechnung speichern…"), &AppWindow::saveSettlement);
    addCommand(fileMenu_, QStringLiteral("&Urkunden als PDF speichern…"), &AppWindow::saveCertificates);
    addCommand(fileMenu_, QStringLiteral("Sponsoren&briefe als PDF speichern…"), &AppWindow::saveLetters);
    addCommand(fileMenu_, QStringLiteral("&Drucken…"), &AppWindow::printOutput, QKeySequence(Qt::CTRL | Qt::Key_P));
    fileMenu_->addSeparator();
    QAction *quit = fileMenu_->addAction(QStringLiteral("B&eenden"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Goes through close() rather than ending the application, so that closeEvent() can still
    // refuse.
    connect(quit, &QAction::triggered, this, &QWidget::close);

    evaluationMenu_ = menuBar()->addMenu(QStringLiteral("&Auswertung"));
    addCommand(evaluationMenu_, QStringLiteral("&Ergebnisse…"), &AppWindow::showResults);
    // showProtocol takes a number and so does not fit the plain member pointer addCommand expects.
    // The lambda calls it with its default 0, which selects no participant.
    QAction *protocol = evaluationMenu_->addAction(QStringLiteral("&Rundenprotokoll…"));
    connect(protocol, &QAction::triggered, this, [this] { showProtocol(); });
    addCommand(evaluationMenu_, QStringLiteral("&Mindestrundenzeit wählen…"), &AppWindow::chooseMinLapTime);

    paymentsMenu_ = menuBar()->addMenu(QStringLiteral("&Zahlungen"));
    addCommand(paymentsMenu_, QStringLiteral("&Kontoauszug einlesen…"), &AppWindow::readBankStatements);
    addCommand(paymentsMenu_, QStringLiteral("&Zahlungen…"), &AppWindow::showPayments);
    addCommand(paymentsMenu_, QStringLiteral("Zahlungs&liste speichern…"), &AppWindow::savePaymentList);
    addCommand(paymentsMenu_, QStringLiteral("Zahlungs&erinnerungen als PDF speichern…"), &AppWindow::saveReminders);
    addCashCommands();
    addReceiptCommands();

    helpMenu_ = menuBar()->addMenu(QStringLiteral("&Hilfe"));
    addCommand(helpMenu_, QStringLiteral("&Handbuch"), &AppWindow::showHandbook, QKeySequence(Qt::Key_F1));
    addCommand(helpMenu_, QStringLiteral("Über Auswertung &Sponsorenlauf…"), &AppWindow::showAbout);

    // Creates the fields updateStatus() fills, so it has to run before the first updateStatus()
    // below.
    buildStatusBar();

    events_ = std::make_unique<EventController>(*this, fileMenu_);
    // The figures and findings come from the event's session.
    updateStatus();
    // The prompt in use is exchanged twice: first for the one the event controller returns for it,
    // then for the wrapper that reloads the title after texts were accepted. In the other order
    // the wrapper would sit inside the controller's prompt rather than around it.
    documentTexts_ = events_->documentTexts(documentTexts_);
    eventDay_ = new EventDay(*this);
    titleFollowing_ = std::make_unique<AcceptedTextsPrompt>(documentTexts_, [this] { showEventTitle(); });
    documentTexts_ = titleFollowing_.get();
    // Another event brings another title. The direct call below covers the start, when no signal
    // has been sent yet.
    connect(events_.get(), &EventController::eventChanged, this, &AppWindow::showEventTitle);
    showEventTitle();

    // Connected only now, because refreshViews() uses eventDay_ and events_ without checking them.
    connect(form_, &TForm1::lapsChanged, this, [this] {
        // Set before refreshViews(): an open results dialog asks currentFindings(), which hands
        // the new laps to the session only when it sees this flag or a different total.
        figuresStale_ = true;
        refreshViews();
        // Evaluating a large event takes a moment: the listing shows first, and several files
        // chosen at once are evaluated once.
        if (!statusPending_) {
            statusPending_ = true;
            QTimer::singleShot(0, this, &AppWindow::updateStatus);
        }
    });
    // figuresStale_ need not be set here, since currentFigures() compares the minimum with the one
    // it last evaluated. The laps themselves are unchanged.
    connect(form_->Mindestzeit, &SpinEdit::changed, this, [this] {
        refreshViews();
        updateStatus();
    });
    connect(form_, &TForm1::saved, this, [this](const QString &path) { reportSaved({path}); });

    // The client area starts at its designed size, below the menu bar and above the status bar.
    resize(TForm1::DesignedClientWidth,
           TForm1::DesignedClientHeight + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    form_->Add->setFocus(Qt::OtherFocusReason);
    // The form gets a function rather than a list, so files loaded later are included whenever it
    // asks.
    form_->windowInputs = [this] { return inputFiles(); };
}

// The members are destroyed before the QObject base deletes its children, so events_ and the
// prompts are already gone when form_ is destroyed.
AppWindow::~AppWindow() = default;

// The event controller has the last word. Ignoring the event keeps the window open, whether
// closing came from the menu, the shortcut or the window frame.
void AppWindow::closeEvent(QCloseEvent *event)
{
    if (events_->mayClose())
        event->accept();
    else
        event->ignore();
}

// The form is the receiver, so the entry runs the same handler as the button, with no handle()
// around it.
QAction *AppWindow::addEntry(QMenu *menu, const QString &text, void (TForm1::*handler)(), const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(text);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    // Handlers catch their own errors; the menu only starts them.
    connect(action, &QAction::triggered, form_, handler);
    return action;
}

// Nothing is caught here either: a command has to put whatever may throw into handle() itself,
// because Qt does not support exceptions leaving a slot.
QAction *AppWindow::addCommand(QMenu *menu, const QString &text, void (AppWindow::*command)(),
                               const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(text);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, command);
    return action;
}

// Compares the whole text apart from the marks, so the ellipsis belongs to it: "Ergebnisse…" is
// found, "Ergebnisse" is not. text() returns a copy, so removing the marks leaves the entry as it
// is. The first match in menu order wins.
QAction *AppWindow::action(const QString &text) const
{
    for (QMenu *menu : {fileMenu_, evaluationMenu_, paymentsMenu_, helpMenu_})
        for (QAction *a : menu->actions())
            if (a->text().remove(u'&') == text)
                return a;
    return nullptr;
}

void AppWindow::loadParticipantList()
{
    // Both list commands share listDialog_, so title and start folder are set anew on each call.
    listDialog_.setTitle(QStringLiteral("Teilnehmerliste laden"));
    listDialog_.setInitialDir(OpenStartFolder());
    if (!listDialog_.execute())
        return;
    // Remembered before loading, so the next dialog starts in this folder even when the list is
    // refused.
    RememberOpenFolder(listDialog_.fileName());
    loadParticipantListFrom(listDialog_.fileName());
}

// Works like loadParticipantList(), with the same dialog under another title; cancelling changes
// nothing.
void AppWindow::loadSponsorList()
{
    listDialog_.setTitle(QStringLiteral("Sponsorenliste laden"));
    listDialog_.setInitialDir(OpenStartFolder());
    if (!listDialog_.execute())
        return;
    RememberOpenFolder(listDialog_.fileName());
    loadSponsorListFrom(listDialog_.fileName());
}

void AppWindow::loadParticipantListFrom(const QString &path)
{
    // An exception from reading skips both updates, so views and status bar go on showing the
    // state before the attempt.
    handle([this, &path] {
        // Taken whole or not at all: a refused list leaves the one loaded before.
        events_->readParticipantList(path);
        refreshViews();
        updateStatus();
    });
}

void AppWindow::loadSponsorListFrom(const QString &path)
{
    handle([this, &path] {
        events_->readSponsorList(path);
        refreshViews();
        updateStatus();
    });
}

// Hands out the session's own object, not a copy kept by the window, so ask again after a list was
// read or the event changed.
const std::optional<sponsoring::ParticipantList> &AppWindow::participantList() const
{
    return events_->session().participantList();
}

const std::optional<sponsoring::SponsorList> &AppWindow::sponsorList() const
{
    return events_->session().sponsorList();
}

// The EventWindow hook for lists that changed without the two loaders above; it brings the same
// things up to date as they do.
void AppWindow::listsChanged()
{
    updateStatus();
    refreshViews();
}

sponsoring::Settlement AppWindow::settle()
{
    // Has to come first, because LapCountsOf reads the counts from the same state. An invalid time
    // text throws here, before anything is settled.
    EvaluateLocated(form_->state());
    // A list not loaded counts as an empty one, so a settlement can be made before either is
    // there.
    return sponsoring::Settle(participantList().value_or(sponsoring::ParticipantList{}),
                              sponsorList().value_or(sponsoring::SponsorList{}),
                              sponsoring::LapCountsOf(form_->state()));
}

void AppWindow::showResults()
{
    handle([this] {
        // Settled before the dialog is created, so a failure leaves no empty window behind.
        const sponsoring::Settlement settlement = settle();
        if (!results_) {
            results_ = new ResultsDialog(this);
            // Closing deletes the dialog and the QPointer turns null, so the next call builds a
            // new one. The signal is connected only on creation; doing it on each call would open
            // the protocol several times per activation.
            results_->setAttribute(Qt::WA_DeleteOnClose);
            connect(results_, &ResultsDialog::participantActivated, this, [this](int number) { showProtocol(number); });
        }
        // An open dialog gets the new figures too, so calling the command again refreshes it and
        // brings it to the front.
        results_->setSettlement(settlement, currentFindings().unlistedWithLaps);
        results_->show();
        results_->raise();
        results_->activateWindow();
    });
}

// Opens the protocol or brings the open one up to date, then selects the participant if a number
// is given. The results dialog passes the activated start number, the menu passes 0.
void AppWindow::showProtocol(int number)
{
    handle([this, number] {
        if (!protocol_) {
            const auto chooseName = [this] { return chooseTarget(protocolSaveDialog_, QStringLiteral(".csv")); };
            // Evaluates in its constructor: an invalid time text stops it before it opens.
            protocol_ = new LapProtocolDialog(form_->state(), form_->errorDisplay(), chooseName, this);
            protocol_->setAttribute(Qt::WA_DeleteOnClose);
            // The names are set here only for a new dialog; refreshViews() renews them while it is
            // open.
            protocol_->setNames(participantNames());
            connect(protocol_, &LapProtocolDialog::saved, this, [this](const QString &path) { reportSaved({path}); });
        } else {
            protocol_->refresh();
        }
        // Start numbers begin at 1, so 0 leaves the dialog's own selection alone.
        if (number > 0)
            protocol_->showParticipant(number);
        protocol_->show();
        protocol_->raise();
        protocol_->activateWindow();
    });
}

void AppWindow::chooseMinLapTime()
{
    handle([this] {
        // Gathers every gap first: an invalid time text stops it before it opens.
        MinLapTimeDialog dialog(form_->state(), form_->state().MinLapSeconds, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // Through the spin box, so that everything that follows it sees the new value.
        form_->Mindestzeit->setValue(dialog.chosenSeconds());
    });
}

// Checks for an open event before doing the work of a settlement. The ledger is built anew on each
// call and returned by value, so one fetched before a change does not show that change; callers
// fetch another after storing.
payments::Ledger AppWindow::currentLedger()
{
    events_->requireEventForPayments();
    return events_->ledger(settle());
}

void AppWindow::readBankStatements()
{
    handle([this] {
        // Asked before the file dialog, so that nobody picks files that could not be stored.
        events_->requireEventForPayments();
        statementDialog_.setInitialDir(OpenStartFolder());
        // An empty list means the dialog was cancelled. Otherwise the folder of the first file is
        // remembered for all of them.
        const QStringList paths = statementDialog_.executeMany();
        if (paths.isEmpty())
            return;
        RememberOpenFolder(paths.front());
        readBankStatementsFrom(paths);
    });
}

void AppWindow::readBankStatementsFrom(const QStringList &paths)
{
    handle([this, &paths] {
        const EventController::StatementsRead read = events_->readStatements(paths);
        // Each number is followed by its singular or plural noun: two files holding three
        // statements with one new booking give "2 Dateien (3 Kontoauszüge) eingelesen, 1 neue
        // Buchung". The message goes away after SavedMessageMs, that is five seconds.
        statusBar()->showMessage(
            QStringLiteral("%1 %2 (%3 %4) eingelesen, %5 %6")
                .arg(paths.size())
                .arg(paths.size() == 1 ? QStringLiteral("Datei") : QStringLiteral("Dateien"))
                .arg(read.statements)
                .arg(read.statements == 1 ? QStringLiteral("Kontoauszug") : QStringLiteral("Kontoauszüge"))
                .arg(read.newBookings)
                .arg(read.newBookings == 1 ? QStringLiteral("neue Buchung") : QStringLiteral("neue Buchungen")),
            SavedMessageMs);
        refreshViews();
    });
}

void AppWindow::showPayments()
{
    handle([this] {
        // Fetched first: without an open event, or with an invalid time text, it throws and no
        // dialog appears.
        const payments::Ledger ledger = currentLedger();
        if (!payments_) {
            payments_ = new PaymentsDialog(this);
            payments_->setAttribute(Qt::WA_DeleteOnClose);
            // The dialog changes nothing by itself; its signals lead back to this window's
            // commands, which store in the event. They are connected once per dialog, as an open
            // one is reused.
            connect(payments_, &PaymentsDialog::bookingActivated, this, &AppWindow::editAssignment);
            connect(payments_, &PaymentsDialog::saveRequested, this, &AppWindow::savePaymentList);
            connect(payments_, &PaymentsDialog::companyToggled, this, &AppWindow::tickCompany);
            connect(payments_, &PaymentsDialog::confirmPayerRequested, this, &AppWindow::confirmPayer);
        }
        // The ticks come from two sources: those stored in the event's settings and the sponsors
        // the list marks as companies.
        payments_->setCompanies(session::TickedCompanies(events_->storedSettings()), listedCompanies());
        payments_->setLedger(ledger);
        payments_->show();
        payments_->raise();
        payments_->activateWindow();
    });
}

// Turns the dialog's outcome into one of three stored changes. Cash entries take another path,
// since they are not assigned here but can only be taken out again.
void AppWindow::editAssignment(std::size_t booking)
{
    handle([this, booking] {
        const payments::Ledger ledger = currentLedger();
        // The index comes from a view that may be older than this ledger; one past the end is
        // dropped silently.
        if (booking >= ledger.bookings().size())
            return;
        if (ledger.bookings()[booking].isCash()) {
            askToRemoveCash(ledger.bookings()[booking]);
            return;
        }
        // The local ledger outlives the modal dialog. The payments dialog is the parent when it is
        // open, so that the new dialog stands above it.
        AssignmentDialog dialog(ledger, booking, payments_ ? static_cast<QWidget *>(payments_) : this);
        // Confirming shares that did not change writes nothing to the event.
        if (dialog.exec() != QDialog::Accepted || dialog.outcome() == AssignmentDialog::Outcome::Unchanged)
            return;
        if (dialog.outcome() == AssignmentDialog::Outcome::Unassign)
            unassignBooking(booking);
        else if (dialog.outcome() == AssignmentDialog::Outcome::NoSponsorPayment)
            markNoSponsorPayment(booking);
        else
            assignBooking(booking, dialog.shares());
    });
}

namespace {

// Key and occurrence have to match together. It tells whether an alias holds an assignment of its
// own, so that only such aliases are cleared.
bool isStored(const std::vector<payments::ManualAssignment> &stored, const QString &key, int occurrence)
{
    return std::any_of(stored.begin(), stored.end(),
                       [&](const payments::ManualAssignment &m) { return m.key == key && m.occurrence == occurrence; });
}

} // namespace

// Stores the shares under the booking's own key, then clears assignments still held under its
// aliases, so one transfer is left with one assignment.
void AppWindow::assignBooking(std::size_t booking, const std::vector<payments::Share> &shares)
{
    handle([this, booking, &shares] {
        payments::Ledger ledger = currentLedger();
        // Copied before assign() changes the ledger, so the aliases are checked against what the
        // event held until now.
        const std::vector<payments::ManualAssignment> stored = ledger.manualAssignments();
        // The ledger checks the shares against the booking and the list before anything is stored.
        ledger.assign(booking, shares);
        const payments::EventBooking &entry = ledger.bookings().at(booking).entry;
        events_->setAssignment(entry.key, entry.occurrence, shares);
        // One made for another download's copy of the transfer would otherwise outlive this one.
        for (const auto &[key, occurrence] : entry.aliases) {
            if (isStored(stored, key, occurrence))
                events_->setAssignment(key, occurrence, {});
        }
        // The local ledger predates the stored changes, so the open dialog gets a new one.
        if (payments_)
            payments_->setLedger(currentLedger());
    });
}

// An empty list of shares clears what is stored, for the booking's own key and for each alias that
// holds an entry. Leaving an alias out would let its old assignment take effect again.
void AppWindow::unassignBooking(std::size_t booking)
{
    handle([this, booking] {
        const payments::Ledger ledger = currentLedger();
        const payments::EventBooking &entry = ledger.bookings().at(booking).entry;
        events_->setAssignment(entry.key, entry.occurrence, {});
        for (const auto &[key, occurrence] : entry.aliases) {
            if (isStored(ledger.manualAssignments(), key, occurrence))
                events_->setAssignment(key, occurrence, {});
        }
        if (payments_)
            payments_->setLedger(currentLedger());
    });
}

// Updates only dialogs that are open. Results and payments catch their errors separately, so one
// that cannot be computed does not keep the other from following.
void AppWindow::refreshViews()
{
    eventDay_->refresh();
    // The views follow every change; an invalid time text is said in each of them rather than
    // in a box per view and change (the import that brought it has warned already).
    if (protocol_) {
        protocol_->setNames(participantNames());
        protocol_->refresh();
    }
    if (results_) {
        try {
            results_->setSettlement(settle(), currentFindings().unlistedWithLaps);
        } catch (const platform::AppError &error) {
            results_->showUnavailable(UnavailableText(error));
        }
    }
    if (payments_) {
        try {
            // Fails without an open event as well as on a bad time text; the dialog then shows the
            // reason instead of old bookings.
            payments_->setLedger(currentLedger());
        } catch (const platform::AppError &error) {
            payments_->showUnavailable(UnavailableText(error));
        }
    }
}

// Evaluates at most once per state of the laps and minimum: raising the minimum from 60 to 90
// makes figuresMinimum_ differ and evaluates again, while a second call at 90 returns figuresNow_.
std::optional<evaluation::LapFigures> AppWindow::currentFigures()
{
    const laps::LapState &state = form_->state();
    if (state.TotalLaps == 0)
        return std::nullopt;
    const qint32 minimum = state.MinLapSeconds;
    if (!figuresStale_ && figuresMinimum_ == minimum)
        return figuresNow_;
    // Marked as done before evaluating, so a failure is kept too: the same unreadable time text is
    // not evaluated again until laps or minimum change.
    figuresStale_ = false;
    figuresMinimum_ = minimum;
    figuresError_.clear();
    session::EventSession &session = events_->session();
    // Start numbers index the table from 1 to MaxParticipants, so the loop begins at 1 and
    // includes the upper end.
    laps::ByParticipant<qint32> recorded;
    for (int n = 1; n <= laps::MaxParticipants; ++n)
        recorded[n] = state.ParticipantTable[n].LapCount;
    session.setRecordedLaps(recorded);
    try {
        // The summary's evaluation, without writing the state's CountedLaps.
        session.setCountedLaps(minimum, form_->countedLaps(minimum));
    } catch (platform::TimeTextError &error) {
        // This error first gets the position of the record that holds the text, so the message can
        // name it; other errors are taken as they are.
        AddTimeTextPosition(state, error);
        figuresError_ = UnavailableText(error);
    } catch (const platform::AppError &error) {
        figuresError_ = UnavailableText(error);
    }
    // Told before figures() is asked, so that the session answers for the failed evaluation and
    // not for counts from an earlier one.
    if (!figuresError_.isEmpty())
        session.setEvaluationFailed(figuresError_);
    figuresNow_ = session.figures();
    return figuresNow_;
}

// May run before the deferred updateStatus() has evaluated new laps, so it passes on the recorded
// laps itself. figuresStale_ stays set, because the evaluation is still due.
sponsoring::ListFindings AppWindow::currentFindings() const
{
    const laps::LapState &state = form_->state();
    session::EventSession &session = events_->session();
    // Only the laps recorded: the counts of the last evaluation stay while the laps do.
    if (session.recordedTotal() != state.TotalLaps || figuresStale_) {
        laps::ByParticipant<qint32> recorded;
        for (int n = 1; n <= laps::MaxParticipants; ++n)
            recorded[n] = state.ParticipantTable[n].LapCount;
        session.setRecordedLaps(recorded);
    }
    return session.findings();
}

// Indexed by start number, with an empty text for numbers the list does not have. Without a list
// all names are empty. If a number occurs twice, the later entry wins.
laps::ByParticipant<QString> AppWindow::participantNames() const
{
    laps::ByParticipant<QString> names;
    const std::optional<sponsoring::ParticipantList> &list = participantList();
    if (!list)
        return names;
    for (const sponsoring::Participant &p : list->participants) {
        // Numbers outside the table are skipped, as they would index past its ends.
        if (p.number < 1 || p.number > laps::MaxParticipants)
            continue;
        const QString first = p.firstName.trimmed();
        const QString last = p.name.trimmed();
        // The space goes in only between two parts that are both there; a missing first name gives
        // just the last name, without a leading blank.
        names[p.number] = first.isEmpty() || last.isEmpty() ? first + last : first + u' ' + last;
    }
    return names;
}

void AppWindow::showEventTitle()
{
    // A title the event file cannot give is no reason to stop the window.
    QString title;
    try {
        title = events_->title();
    } catch (const platform::AppError &) {
    }
    // After a failure the title is empty, so the one of the event before does not stay on show.
    eventDay_->setTitle(title);
}

// Keeps one handbook window: a second call raises the open one, and after closing a new one is
// made.
void AppWindow::showHandbook()
{
    if (!handbook_) {
        handbook_ = new HandbookDialog(this);
        handbook_->setAttribute(Qt::WA_DeleteOnClose);
    }
    handbook_->show();
    handbook_->raise();
    handbook_->activateWindow();
}

void AppWindow::showAbout()
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Über Auswertung Sponsorenlauf"),
                    QStringLiteral("Auswertung Sponsorenlauf %1\n\nWertet die Rundendateien eines Sponsorenlaufs aus: "
                                   "Runden je Teilnehmer, Mindestrundenzeit, Rundendaten und Zusammenfassung, "
                                   "Abrechnung der Sponsoren, Urkunden und Sponsorenbriefe, Zahlungseingänge und "
                                   "Zahlungserinnerungen.\n\n"
                                   "Lizenz: GNU General Public License, Version 3 oder neuer (GPL-3.0-or-later)")
                        .arg(QStringLiteral(SPONSORENLAUF_VERSION)),
                    QMessageBox::Ok, this);
    // Fixes the format, so Qt does not guess whether the text is rich text and the line breaks
    // stand as written.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace app
