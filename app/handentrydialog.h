#pragma once

#include "app/mainwindow.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace app {

// The passages typed by hand, kept as a lap file of the event's own: handerfassung.txt, written
// as a station writes (Windows-1252, CR LF) and recorded in the form's state like any imported
// file, so it counts, shows and is saved like a station's passages. Each entry and each one
// taken back is written to the event (the form's LapChanges) before it is made.
class HandEntryFile {
public:
    static QString fileName() { return QStringLiteral("handerfassung.txt"); }
    static constexpr QChar Mark = u'H';

    struct Entry {
        int number = 0;
        QString time;
        bool tooFast = false; // within the minimum lap time of the number's previous passage
    };

    explicit HandEntryFile(TForm1 &form) : form_(form) {}

    // Records a passage of number at time ("hh:mm:ss"); number must lie in 1..3000. Throws
    // platform::AppError when the event cannot keep it; nothing changes then.
    Entry record(int number, const QString &time);
    // Takes the last passage out again; false when there is none.
    bool undoLast();
    // Takes up the file as the event keeps it, after the event was opened.
    void restore();
    // The file's bytes as written so far.
    const QByteArray &bytes() const { return bytes_; }
    // In order of entry.
    const std::vector<Entry> &entries() const { return entries_; }

private:
    // Its place in the list; a file taken out of the list starts afresh.
    std::optional<std::size_t> index();
    static LapFileDay day();

    TForm1 &form_;
    QByteArray bytes_;
    std::vector<Entry> entries_;
};

// One number field that keeps the focus, as a barcode scanner needs it: each Enter records a
// passage of that start number at the current time of day.
class HandEntryDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int ShownEntries = 20;

    HandEntryDialog(HandEntryFile &file, std::function<QString(int number)> nameOf, QWidget *parent = nullptr);

    // The clock and the sound of a refused number; tests set their own.
    void setClock(std::function<QTime()> now) { now_ = std::move(now); }
    void setBeep(std::function<void()> beep) { beep_ = std::move(beep); }

    QLineEdit *numberField() const { return number_; }
    QListWidget *entryList() const { return list_; }
    QPushButton *undoButton() const { return undo_; }

    // What Enter in the field does.
    void submit();
    void undoLast();
    // The list of entries as the file now holds them.
    void showEntries();

Q_SIGNALS:
    // A passage was recorded or taken back.
    void entriesChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    HandEntryFile &file_;
    std::function<QString(int)> nameOf_;
    std::function<QTime()> now_;
    std::function<void()> beep_;
    QLineEdit *number_;
    QLabel *hint_;
    QListWidget *list_;
    QPushButton *undo_;
};

} // namespace app
