// Runs without an application object, as the batch tool does.
#include "documents/headless.h"
#include "platform/errors.h"
#include "samples.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

class TestHeadless : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A program that forgot the application object gets an error, not an abort.
    void withoutApplicationIsAnError()
    {
        QVERIFY(!QCoreApplication::instance());
        QVERIFY_THROWS_EXCEPTION(platform::AppError,
                                 documents::RenderCertificates(samples::Certificates(), samples::Texts()));
    }

    // A platform inherited from a desktop session must not matter: xcb without a display would
    // abort the program.
    void rendersWithoutDisplay()
    {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        // Outside a desktop session; the platform's complaint about it stays off standard error.
        qunsetenv("XDG_RUNTIME_DIR");
        QTest::failOnWarning(QRegularExpression(u"XDG_RUNTIME_DIR"_s));
        QVERIFY(!QCoreApplication::instance());
        {
            const documents::HeadlessGui gui;
            QCOMPARE(QGuiApplication::platformName(), u"offscreen");
            const QByteArray pdf = documents::RenderCertificates(samples::Certificates(), samples::Texts());
            QVERIFY(pdf.startsWith("%PDF-"));
            QVERIFY(pdf.contains("/BaseFont /LiberationSans"));
        }
        QVERIFY(!QCoreApplication::instance());
    }

    void existingApplicationIsKept()
    {
        int argc = 1;
        char name[] = "test";
        char *argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication application(argc, argv);
        {
            const documents::HeadlessGui gui;
            QCOMPARE(QCoreApplication::instance(), &application);
        }
        QCOMPARE(QCoreApplication::instance(), &application);
    }
};

QTEST_APPLESS_MAIN(TestHeadless)
#include "test_headless.moc"
