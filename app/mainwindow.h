#pragma once

#include "app/documenttextsdialog.h"
#include "app/errordisplay.h"
#include "app/filedialogs.h"
#include "app/lapchanges.h"
#include "app/printing.h"
#include "app/questionprompt.h"
#include "app/savecommands.h"
#include "app/spinedit.h"
#include "evaluation/laprule.h"
#include "laps/lapimport.h"
#include "laps/laplisting.h"
#include "laps/laptable.h"

#include <QPushButton>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;

namespace app {

// A push button that Enter and Return press too, as Space does, without being a default
// button.
class CommandButton : public QPushButton {
    Q_OBJECT
public:
    CommandButton(const QString &text, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// Where the window reaches the user outside itself; unset ones are the real dialogs.
struct WindowSeams {
    FilePrompt *filePrompt = nullptr;
    ErrorDisplay *errorDisplay = nullptr;
    QuestionPrompt *questions = nullptr;
    // Used by the menu bar's window only.
    DocumentTextsPrompt *documentTexts = nullptr;
    std::function<void(const QStringList &lines, const QString &title)> print = {};
    std::function<void(const ResultsPrintout &printout)> printResults = {};
};

// The described client area of the program's window, with its controls and commands. It owns
// the whole program state.
class TForm1 : public QWidget, private SaveView {
    Q_OBJECT

    // Declared first: the dialogs below are built on them.
    std::unique_ptr<FilePrompt> ownPrompt_;
    std::unique_ptr<ErrorDisplay> ownErrorDisplay_;
    std::unique_ptr<QuestionPrompt> ownQuestions_;
    FilePrompt *filePrompt_;
    ErrorDisplay *errorDisplay_;
    QuestionPrompt *questions_;

public:
    static constexpr int DesignedClientWidth = 645;
    static constexpr int DesignedClientHeight = 474;

    explicit TForm1(WindowSeams seams = {}, QWidget *parent = nullptr);
    ~TForm1() override;

    laps::LapState &state() { return state_; }
    const laps::LapState &state() const { return state_; }
    // The listing's lines as built, which "Rundendaten speichern" writes.
    QStringList listing() const { return listing_.lines(); }
    // The laps counted under minimum as the summary would count them, without writing the
    // state's CountedLaps; only participants whose laps changed since the last call are decided
    // again. Throws as evaluation::CountLaps.
    const laps::ByParticipant<qint32> &countedLaps(qint32 minimum);

    // In creation order, which is also the stacking order from back to front.
    QFrame *Bevel1;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Runden;
    QLabel *Label3;
    QLabel *Label4;
    QLabel *Label5;
    QPlainTextEdit *LoadedFiles;
    CommandButton *Add;
    QPlainTextEdit *Ergebnis;
    SpinEdit *Mindestzeit;
    CommandButton *AllesSpeichern;
    CommandButton *Zusammenfassung;
    SpinEdit *Spaltenzahl;
    FileDialog OpenDialog1;
    FileDialog SaveDialog1;

    void FormCreate();
    void AddClick();
    void AllesSpeichernClick();
    void ZusammenfassungClick();
    void MindestzeitChange();
    void SpaltenzahlChange();

    // Beyond the described buttons: choose an imported file and take its records out again;
    // start over (after a question). Both keep the settings and the save dialog's name.
    void RemoveFileClick();
    void RestartClick();
    // One chosen file: asked about when it was imported before, then imported whole or not.
    void importFile(const QString &path);
    // Takes state().ImportedFiles[index] out and shows the result.
    void removeImportedFile(std::size_t index);
    // Makes the file the first of the list: the reference for the others' clocks.
    void moveFileToFront(std::size_t index);
    // Told of every change of the lap files before it is made; none when null.
    void setLapChanges(LapChanges *changes) { changes_ = changes; }
    LapChanges *lapChanges() const { return changes_; }
    // Replaces every recorded lap by what fill records, then sorts and shows them.
    void replaceLaps(const std::function<void(laps::LapState &)> &fill);
    // The same after a question ("Nein" keeps the file), as the file list's context menu does.
    void confirmRemoval(std::size_t index);

    // Set by the commands of the event day: words after a file's name in the file list (the
    // entry red when alarm is set), and further entries of the list's context menu for a file.
    struct FileEntryNote {
        QString text;
        bool alarm = false;
    };
    std::function<FileEntryNote(std::size_t index)> fileEntryNote;
    std::function<void(QMenu &menu, std::size_t index)> extendFilesMenu;
    // Every file the window reads from, for the save commands' refusal to write onto one; unset,
    // the imported lap files.
    std::function<QStringList()> windowInputs;
    // After a change of the laps made from outside the form's own commands.
    void showChangedLaps();
    // Only the file list, for a changed note.
    void showFileList();

    FilePrompt &filePrompt() { return *filePrompt_; }
    ErrorDisplay &errorDisplay() { return *errorDisplay_; }
    QuestionPrompt &questions() { return *questions_; }

Q_SIGNALS:
    // The recorded laps changed (a file added or removed, or all cleared).
    void lapsChanged();
    // A save command wrote this file.
    void saved(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    enum Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };
    struct Placement {
        QWidget *widget;
        QRect designed;
        int anchors;
    };

    template <typename W>
    W *place(W *widget, const char *name, QRect designed, int anchors, int fontPixels);
    void applyAnchors();

    template <typename Body>
    void handle(Body &&body)
    {
        RunHandler(*errorDisplay_, std::forward<Body>(body));
    }

    // Warns when time texts of the newest file would stop the summary.
    void warnAboutTimeTexts();
    // Shows the files, the lap total and the listing of the state as it now is.
    void showLaps();
    // Writes only the changed lines into the shown listing; false when it must be set whole.
    bool editListing(const std::vector<laps::LapListing::Change> &changes);
    void showLapTotal(qint32 totalLaps);
    void showLoadedFilesMenu(const QPoint &position);

    std::optional<QString> chooseSaveFile() override;
    bool confirmReplace(const QString &target) override;
    QStringList inputFiles() const override;

    std::vector<Placement> placements_;
    LapChanges *changes_ = nullptr;
    laps::LapState state_;
    laps::LapListing listing_;
    evaluation::LapCounter lapCounter_;
};

} // namespace app
