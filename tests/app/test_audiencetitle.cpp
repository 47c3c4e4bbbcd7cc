// The audience view shows the event's title: the texts accepted for the documents, kept in the
// event file; another event brings its own, and a view opened later starts with it.
#include "app/appwindow.h"
#include "app/audienceview.h"
#include "app/eventday.h"
#include "tests/app/windowfakes.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace windowfakes;

class TestAudienceTitle : public QObject {
    Q_OBJECT
    ScratchSettings settings_;

private Q_SLOTS:
    void init() { settings_.clear(); }
    void titleFollowsTheEvent();
};

void TestAudienceTitle::titleFollowsTheEvent()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FullWindow w;
    const auto acceptTexts = [&w](const QString &title) {
        w.texts.texts->title = title;
        // Printing the results asks for the texts, as every document does.
        w.questions.choice = 2;
        w.trigger(u"Drucken…"_s);
        QCOMPARE(w.printedResults.last().title, title);
    };
    w.trigger(u"Datei hinzufügen…"_s,
              writeFile(dir, u"station.txt"_s, "0001   10:00:00   A\r\n0001   10:05:00   A\r\n"));
    w.window.eventDay().showAudienceView();
    QPointer<app::AudienceView> view = w.window.eventDay().audienceView();
    QVERIFY(view);
    // No texts yet: the view's own word.
    QCOMPARE(view->titleLabel()->text(), u"Sponsorenlauf"_s);

    const QString first = dir.filePath(u"lindenschule.sponsorenlauf"_s);
    w.trigger(u"Veranstaltung speichern unter…"_s, first);
    acceptTexts(u"Sponsorenlauf der Lindenschule 2026"_s);
    QCOMPARE(view->titleLabel()->text(), u"Sponsorenlauf der Lindenschule 2026"_s);
    acceptTexts(u"Lindenlauf 2026"_s);
    QCOMPARE(view->titleLabel()->text(), u"Lindenlauf 2026"_s);

    // Another event gets its own.
    w.trigger(u"Neue Veranstaltung"_s);
    QCOMPARE(w.window.events().eventPath(), QString());
    w.trigger(u"Datei hinzufügen…"_s, writeFile(dir, u"herbst.txt"_s, "0002   10:00:00   A\r\n"));
    w.trigger(u"Veranstaltung speichern unter…"_s, dir.filePath(u"herbst.sponsorenlauf"_s));
    acceptTexts(u"Herbstlauf"_s);
    QCOMPARE(view->titleLabel()->text(), u"Herbstlauf"_s);

    // Opening the first event again brings its title back, from its file.
    QVERIFY(w.window.events().openEventFrom(first));
    QCOMPARE(view->titleLabel()->text(), u"Lindenlauf 2026"_s);

    // A view opened later starts with it.
    view->close();
    QTRY_VERIFY(!view);
    w.window.eventDay().showAudienceView();
    QVERIFY(w.window.eventDay().audienceView());
    QCOMPARE(w.window.eventDay().audienceView()->titleLabel()->text(), u"Lindenlauf 2026"_s);
    QVERIFY2(w.errors.shown.isEmpty(), qPrintable(w.errors.shown.join(u'\n')));
}

QTEST_MAIN(TestAudienceTitle)
#include "test_audiencetitle.moc"
