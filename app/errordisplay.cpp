/*
 * Builds the texts for a failed command and shows them in a modal box. An error's message becomes
 * the main paragraph, while its position and a hint go into a second one, which the box leaves out
 * when it is empty. The three severities share one box routine and differ in the icon.
 */
#include "app/errordisplay.h"

#include "laps/lapimport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>

namespace app {

ErrorBoxContent ComposeErrorBox(const QString &message, const QString &programFilePath)
{
    ErrorBoxContent box;
    box.text = platform::errorDisplayText(message);

    QString name = programFilePath.mid(programFilePath.lastIndexOf(u'/') + 1);
    // The directories are cut off before this search, so a dot in them does not count:
    // "/opt/v1.2/LAUF.neu.exe" is first cut to "LAUF.neu.exe" and then to "LAUF".
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    // The first character stays as it is, also when it takes two UTF-16 units.
    const qsizetype first = name.size() >= 2 && name.at(0).isHighSurrogate() && name.at(1).isLowSurrogate() ? 2 : 1;
    // "LAUF" becomes "Lauf". An empty name stays empty, because left() and mid() accept lengths
    // beyond the end.
    box.title = name.left(first) + name.mid(first).toLower();
    return box;
}

QString PositionText(const platform::TextPosition &position)
{
    return QStringLiteral("Datei %1, %2").arg(QFileInfo(position.path).fileName(), platform::LineText(position));
}

QString ErrorDetail(const platform::AppError &error)
{
    QStringList lines;
    if (error.position())
        lines.append(PositionText(*error.position()));
    // The cast to a pointer gives null for every other kind of error, so the hint is added for
    // this one type.
    if (dynamic_cast<const laps::ListAsLapFileError *>(&error) != nullptr)
        lines.append(laps::ListAsLapFileError::hint());
    return lines.join(u'\n');
}

QString UnavailableText(const platform::AppError &error)
{
    QString text = QStringLiteral("Keine Auswertung: ") + platform::errorDisplayText(error.message());
    if (error.position())
        text += u' ' + PositionText(*error.position());
    return text;
}

namespace {

void showBox(QWidget *parent, QMessageBox::Icon icon, const QString &message, const QString &detail)
{
    const ErrorBoxContent content = ComposeErrorBox(message, QCoreApplication::applicationFilePath());
    QMessageBox box(icon, content.title, content.text, QMessageBox::Ok, parent);
    // Without this Qt would guess the format and could read a message with tags in it as rich
    // text.
    box.setTextFormat(Qt::PlainText);
    if (!detail.isEmpty()) {
        box.setInformativeText(detail);
        // Plain too: a file name may hold "<".
        if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
    }
    box.exec();
}

} // namespace

void MessageBoxErrorDisplay::showError(const QString &message, const QString &detail)
{
    showBox(parent_, QMessageBox::Critical, message, detail);
}

void MessageBoxErrorDisplay::showWarning(const QString &message, const QString &detail)
{
    showBox(parent_, QMessageBox::Warning, message, detail);
}

void MessageBoxErrorDisplay::showInformation(const QString &message)
{
    showBox(parent_, QMessageBox::Information, message, QString());
}

} // namespace app
