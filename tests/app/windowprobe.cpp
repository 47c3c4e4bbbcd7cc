// Qt loads this generic plugin into the real program when QT_QPA_GENERIC_PLUGINS names it and
// QT_PLUGIN_PATH holds the folder above its "generic" folder, so the program is tested as it is
// built, without a test hook of its own. Once the program's event loop runs, the probe does what
// a user would: it reads the window's title, chooses "Datei hinzufügen…" and writes every
// button and label of the dialog that opens to standard output, then cancels the dialog and ends
// the program. Lines: "Fenster: TITLE", "Dialog: TITLE", "Knopf: TEXT", "Beschriftung: TEXT".

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGenericPlugin>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

void report(const QString &line)
{
    const QByteArray bytes = (line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void fail(const QString &why)
{
    report(QStringLiteral("Fehler: ") + why);
    QCoreApplication::exit(3);
}

QString withoutMnemonic(QString text)
{
    return text.remove(u'&');
}

void inspectDialog(int attempts)
{
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!dialog) {
        if (attempts > 0)
            QTimer::singleShot(50, qApp, [attempts] { inspectDialog(attempts - 1); });
        else
            fail(QStringLiteral("kein Dialog"));
        return;
    }
    report(QStringLiteral("Dialog: ") + dialog->windowTitle());
    for (const QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->isVisible())
            report(QStringLiteral("Knopf: ") + withoutMnemonic(button->text()));
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        if (label->isVisible() && !label->text().isEmpty())
            report(QStringLiteral("Beschriftung: ") + withoutMnemonic(label->text()));
    dialog->reject();
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

void start(int attempts)
{
    QMainWindow *window = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<QMainWindow *>(widget); main && main->isVisible())
            window = main;
    // WINDOWPROBE_TITLE: the probe waits until the title says so (an event opened at start).
    const QString awaited = qEnvironmentVariable("WINDOWPROBE_TITLE");
    if (!window || (!awaited.isEmpty() && window->windowTitle() != awaited)) {
        if (attempts > 0)
            QTimer::singleShot(50, qApp, [attempts] { start(attempts - 1); });
        else
            fail(window ? QStringLiteral("Titel \"%1\"").arg(window->windowTitle()) : QStringLiteral("kein Fenster"));
        return;
    }
    report(QStringLiteral("Fenster: ") + window->windowTitle());
    for (QAction *action : window->findChildren<QAction *>()) {
        if (withoutMnemonic(action->text()).startsWith(QStringLiteral("Datei hinzufügen"))) {
            QTimer::singleShot(0, qApp, [] { inspectDialog(100); });
            action->trigger();
            return;
        }
    }
    fail(QStringLiteral("kein Befehl \"Datei hinzufügen\""));
}

} // namespace

class WindowProbe : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "windowprobe.json")
public:
    QObject *create(const QString &key, const QString &) override
    {
        if (key.compare(QStringLiteral("windowprobe"), Qt::CaseInsensitive) != 0)
            return nullptr;
        // Called while QApplication is constructed; the timer fires once main() runs its loop.
        QTimer::singleShot(0, qApp, [] { start(100); });
        return new QObject;
    }
};

#include "windowprobe.moc"
