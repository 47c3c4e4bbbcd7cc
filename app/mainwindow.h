#pragma once

#include "app/errordisplay.h"
#include "app/filedialogs.h"
#include "app/savecommands.h"
#include "app/spinedit.h"
#include "laps/lapimport.h"
#include "laps/laptable.h"

#include <QPushButton>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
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
};

// The program's one window. It owns the whole program state.
class TForm1 : public QWidget, private laps::ImportView, private SaveView {
    Q_OBJECT

    // Declared first: the dialogs below are built on them.
    std::unique_ptr<FilePrompt> ownPrompt_;
    std::unique_ptr<ErrorDisplay> ownErrorDisplay_;
    FilePrompt *filePrompt_;
    ErrorDisplay *errorDisplay_;

public:
    static constexpr int DesignedClientWidth = 645;
    static constexpr int DesignedClientHeight = 474;

    explicit TForm1(WindowSeams seams = {}, QWidget *parent = nullptr);
    ~TForm1() override;

    laps::LapState &state() { return state_; }
    const laps::LapState &state() const { return state_; }
    // The listing's lines as built, which "Rundendaten speichern" writes.
    const QStringList &listing() const { return listing_; }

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

    std::optional<QString> chooseLapFile(const QString &startFolder) override;
    void appendLoadedFile(const QString &fileName) override;
    void showLapTotal(qint32 totalLaps) override;
    void replaceListing(const QStringList &lines) override;
    std::optional<QString> chooseSaveFile() override;

    std::vector<Placement> placements_;
    laps::LapState state_;
    QStringList listing_;
};

} // namespace app
