#pragma once

#include "app/audienceview.h"
#include "app/handentrydialog.h"
#include "app/stationwatcher.h"
#include "session/clocksuggestions.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace app {

class ClockOffsetDialog;
class EventWindow;
class NetworkViewDialog;

// The commands for the day of the run: stations watched while they write, a clock correction per
// file, laps typed by hand and the view for the audience. It adds its entries to the window's
// menus and to the file list's context menu.
class EventDay : public QObject {
    Q_OBJECT
public:
    // The view for the audience follows changes at most this often.
    static constexpr int RefreshMilliseconds = 1000;
    static constexpr int DefaultSilentMinutes = 5;
    // The clocks are compared again this long after the laps changed, not on every take.
    static constexpr int ClockCheckMilliseconds = 3000;

    explicit EventDay(EventWindow &window);
    ~EventDay() override;

    // Seams for tests: the clock, a number asked of the user (nothing when cancelled), and the
    // choice of a screen for the view (by index into the list given).
    void setClock(std::function<QDateTime()> now);
    void setNumberPrompt(
        std::function<std::optional<int>(const QString &title, const QString &label, int value, int low, int high)> ask)
    {
        askNumber_ = std::move(ask);
    }

    // The clock correction dialog, set up; returns the seconds chosen, nothing when cancelled.
    void setClockPrompt(std::function<std::optional<int>(ClockOffsetDialog &)> ask) { askClock_ = std::move(ask); }

    StationWatcher &watcher() { return *watcher_; }
    HandEntryFile &handEntries() { return handFile_; }
    QMenu *displayMenu() const { return displayMenu_; }
    AudienceView *audienceView() const { return audience_; }
    // nullptr in a build without Qt's HTTP server.
    NetworkViewDialog *networkView() const { return network_; }
    HandEntryDialog *handEntryDialog() const { return hand_; }

    // "Station beobachten…": a file chosen and watched.
    void watchStation();
    // "Uhrzeit korrigieren…" for ImportedFiles[index]: asks, then setClockOffset.
    void correctClock(std::size_t index);
    // Records the file again with its time texts moved by seconds; on an error nothing changes.
    void setClockOffset(std::size_t index, qint32 seconds);
    // The suggested corrections of every file, the first the reference.
    std::vector<session::ClockSuggestion> clockSuggestions();
    // Compares the clocks now: the status bar's hint follows.
    void checkClocks();
    // Shown while a file's clock seems off; a click opens its correction.
    QPushButton *clockHint() const { return clockHint_; }
    void enterLapsByHand();
    void showAudienceView();
    // "Im Netzwerk zeigen…".
    void showNetworkView();
    // Serving the standings at once (the command line's --network-view); false, with the error
    // shown, when it cannot.
    bool startNetworkView(const QString &address, quint16 port);
    // The event's title for the view; empty: the view's own "Sponsorenlauf".
    void setTitle(const QString &title);
    void setNumbersOnly(bool on);
    // The tick "Vornamen zeigen" of the view in the network, kept in the event.
    void setNetworkFirstNames(bool on);
    void chooseSilentMinutes();
    // Another event is in the window: its watches go on from where they stood, its hand entries
    // and its settings of the day are taken up (a new event has none). The phones no longer get
    // standings: serving another event is the organiser's decision.
    void takeUpEvent();
    // The laps, the lists or the minimum changed: the view and the phones follow, at most once a
    // second.
    void refresh();
    // Brings the view and the phones up to date now.
    void refreshNow();

private:
    void extendFilesMenu(QMenu &menu, std::size_t index);
    // The phones are being served.
    bool serving() const;
    TForm1::FileEntryNote fileEntryNote(std::size_t index) const;
    QString participantName(int number) const;
    template <typename Body>
    void handle(Body &&body);
    void clockChanged();

    EventWindow &window_;
    TForm1 &form_;
    StationWatcher *watcher_;
    HandEntryFile handFile_;
    FileDialog stationDialog_;
    QPointer<HandEntryDialog> hand_;
    QPointer<AudienceView> audience_;
    NetworkViewDialog *network_ = nullptr;
    QLabel *serving_ = nullptr;
    QMenu *displayMenu_;
    QAction *numbersOnly_;
    QLabel *silence_;
    QTimer *refreshTimer_;
    QElapsedTimer sinceRefresh_;
    std::function<QDateTime()> now_;
    QString title_;
    bool applyingSettings_ = false; // taken from the event: not written back
    std::function<std::optional<int>(const QString &, const QString &, int, int, int)> askNumber_;
    std::function<std::optional<int>(ClockOffsetDialog &)> askClock_;
    // Each file's passages as its clock said them, kept until the file changes.
    struct CachedClockFile {
        QString path;
        qint32 lines = -1;
        qint32 offset = 0;
        std::uint64_t contentHash = 0;
        session::ClockFile file;
    };
    std::vector<CachedClockFile> clockFiles_;
    QTimer *clockTimer_;
    QPushButton *clockHint_;
    std::optional<std::size_t> hintedFile_;
};

} // namespace app
