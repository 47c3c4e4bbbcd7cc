#pragma once

#include "platform/errors.h"

#include <QString>

#include <exception>
#include <utility>

class QWidget;

namespace app {

struct ErrorBoxContent {
    QString title;
    QString text;
    QString detail; // the box's second paragraph; empty for none
};

// "Datei station3.txt, Zeile 1234": the file by its name only, as the window lists it.
QString PositionText(const platform::TextPosition &position);

// Shown under an error's message: where the fault is, then what a lap file that looks like a
// list really is ("Die Datei sieht wie eine Liste … aus"); empty when there is nothing to say.
QString ErrorDetail(const platform::AppError &error);

// "Keine Auswertung: <message>. Datei station3.txt, Zeile 4": what a view that follows the laps
// shows in its own place when it cannot evaluate them, instead of a box at every change.
QString UnavailableText(const platform::AppError &error);

// The text is platform::errorDisplayText(message); the title is the program file's name up to
// its first ".", all but the first character in lower case.
ErrorBoxContent ComposeErrorBox(const QString &message, const QString &programFilePath);

// Where an error that ends an event handler is shown.
class ErrorDisplay {
public:
    virtual ~ErrorDisplay() = default;
    // detail, when not empty, is shown under the message (where the fault is).
    virtual void showError(const QString &message, const QString &detail) = 0;
    // Something the user should know that did not stop the command; an error by default.
    virtual void showWarning(const QString &message, const QString &detail) { showError(message, detail); }
    // A plain notice: nothing went wrong, there was only nothing to do; a warning by default.
    virtual void showInformation(const QString &message) { showWarning(message, QString()); }
};

// A modal message box with the error icon and one OK button; the text is never rich text.
class MessageBoxErrorDisplay final : public ErrorDisplay {
public:
    explicit MessageBoxErrorDisplay(QWidget *parent) : parent_(parent) {}
    void showError(const QString &message, const QString &detail) override;
    void showWarning(const QString &message, const QString &detail) override;
    void showInformation(const QString &message) override;

private:
    QWidget *parent_;
};

// The one place where errors are caught: every event handler runs through here, so no
// exception ever reaches Qt's own frames.
template <typename Body>
void RunHandler(ErrorDisplay &display, Body &&body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (const platform::AppError &error) {
        display.showError(error.message(), ErrorDetail(error));
    } catch (const std::exception &error) {
        // Out of memory and the like: the command ends, the window goes on.
        display.showError(QString::fromLocal8Bit(error.what()), QString());
    }
}

} // namespace app
