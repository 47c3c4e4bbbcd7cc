/*
 * Checks the handbook dialog from three sides: its rendered text, the pictures its Markdown source
 * names, and the window action that opens it. Two tests build the dialog alone and read it through
 * its browser; the last goes through the main window. The tests share no state, as each builds its
 * own dialog or window.
 */
#include "app/appwindow.h"
#include "app/handbookdialog.h"

#include <QAction>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

using namespace Qt::StringLiterals;

class TestHandbook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The handbook is German text for organisers, with the sections they look for.
    void showsTheGermanHandbook()
    {
        app::HandbookDialog dialog;
        const QString text = dialog.browser()->toPlainText();
        for (const QString &heading :
             {u"Der Abend nach dem Lauf, Schritt für Schritt"_s, u"Die Teilnehmerliste"_s, u"Die Sponsorenliste"_s,
              u"Die Veranstaltung als Datei"_s, u"Die Mindestrundenzeit"_s, u"Grenzfall"_s,
              u"Warnungen und was zu tun ist"_s, u"Für die IT-Betreuung: die Kommandozeile"_s})
            QVERIFY2(text.contains(heading), qPrintable(heading));
        // Markdown was rendered, not shown as source.
        QVERIFY(!text.contains(u"## "_s));
        QVERIFY(!text.contains(u"!["_s));
    }

    // Every picture the text names is among the program's resources and loads.
    void everyPictureLoads()
    {
        app::HandbookDialog dialog;
        QFile source(app::HandbookDialog::sourcePath());
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QString markdown = QString::fromUtf8(source.readAll());
        // Captures the path of a Markdown picture: from ![Liste](bilder/liste.png) it takes
        // bilder/liste.png.
        const QRegularExpression picture(u"!\\[[^\\]]*\\]\\(([^)]+)\\)"_s);
        int pictures = 0;
        for (const QRegularExpressionMatch &m : picture.globalMatch(markdown)) {
            // A relative path counts from the page shown, so it is resolved against the browser's
            // own source before it is loaded.
            const QUrl url = dialog.browser()->source().resolved(QUrl(m.captured(1)));
            const QVariant image = dialog.browser()->loadResource(QTextDocument::ImageResource, url);
            QVERIFY2(image.isValid() && !image.toByteArray().isEmpty(), qPrintable(m.captured(1)));
            ++pictures;
        }
        // Without this, a source without pictures, or a pattern that matches none, would pass with
        // nothing checked.
        QVERIFY(pictures > 0);
    }

    void f1OpensIt()
    {
        app::AppWindow window{app::WindowSeams{}};
        QAction *handbook = window.action(u"Handbuch"_s);
        QVERIFY(handbook);
        QCOMPARE(handbook->shortcut(), QKeySequence(Qt::Key_F1));
        handbook->trigger();
        auto *dialog = window.findChild<app::HandbookDialog *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // A second trigger must reuse the dialog; the count below would be 2 if each trigger built
        // its own.
        handbook->trigger();
        QCOMPARE(window.findChildren<app::HandbookDialog *>().size(), 1);
    }
};

QTEST_MAIN(TestHandbook)
#include "test_handbook.moc"
