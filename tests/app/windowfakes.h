#pragma once

// Stand-ins for the window's seams, shared by the window's test programs.
#include "app/appwindow.h"
#include "app/documenttextsdialog.h"
#include "app/errordisplay.h"
#include "app/filedialogs.h"
#include "app/mainwindow.h"
#include "app/questionprompt.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>
#include <utility>

namespace windowfakes {

// Stands in for the file dialogs: records every showing and answers as the test says.
struct FakePrompt final : app::FilePrompt {
    struct Call {
        Mode mode;
        QString folder;
        QString offered;
        QString title;
    };
    QList<Call> calls;
    // Cancels when unset.
    std::function<std::optional<QString>(const Call &)> respond;

    // Several files at once when set; otherwise the open dialog answers through respond.
    std::optional<QStringList> many;

    std::optional<QString> ask(Mode mode, const QString &folder, const QString &offeredName,
                               const QString &title) override
    {
        calls.append({mode, folder, offeredName, title});
        return respond ? respond(calls.back()) : std::nullopt;
    }
    std::optional<QStringList> askFiles(const QString &folder, const QString &offeredName,
                                        const QString &title) override
    {
        if (!many)
            return FilePrompt::askFiles(folder, offeredName, title);
        calls.append({Mode::Open, folder, offeredName, title});
        return std::exchange(many, std::nullopt);
    }
};

inline auto choose(const QString &path)
{
    return [path](const FakePrompt::Call &) { return std::optional<QString>(path); };
}

inline std::optional<QString> acceptOffered(const FakePrompt::Call &call)
{
    return call.offered;
}

struct FakeErrors final : app::ErrorDisplay {
    QStringList shown;
    QStringList details;
    QStringList warnings; // message, then detail
    QStringList informations;
    void showError(const QString &message, const QString &detail) override
    {
        shown.append(message);
        details.append(detail);
    }
    void showWarning(const QString &message, const QString &detail) override { warnings << message << detail; }
    void showInformation(const QString &message) override { informations.append(message); }
};

// Answers every question as `answer` says and records it; chooses item `choice`.
struct FakeQuestions final : app::QuestionPrompt {
    QStringList asked;
    bool answer = true;
    std::optional<int> choice;
    QStringList offeredItems;
    // The text typed when asked for one; nothing: cancelled.
    std::optional<QString> text;
    QStringList textLabels;
    bool confirm(const QString &question) override
    {
        asked.append(question);
        return answer;
    }
    std::optional<int> chooseItem(const QString &, const QString &, const QStringList &items) override
    {
        offeredItems = items;
        return choice;
    }
    std::optional<QString> askText(const QString &, const QString &label) override
    {
        textLabels.append(label);
        return text;
    }
};

struct FakeDocumentTexts final : app::DocumentTextsPrompt {
    std::optional<documents::DocumentTexts> texts = documents::DocumentTexts{
        QStringLiteral("Sponsorenlauf 2026"), QStringLiteral("12. Juni 2026"), QStringLiteral("Vielen Dank!")};
    int asked = 0;
    std::optional<documents::DocumentTexts> ask() override
    {
        ++asked;
        return texts;
    }
};

inline app::WindowSeams fakeSeams(FakePrompt &prompt, FakeErrors &errors, FakeQuestions &questions)
{
    app::WindowSeams seams;
    seams.filePrompt = &prompt;
    seams.errorDisplay = &errors;
    seams.questions = &questions;
    return seams;
}

// The whole window with every seam faked; what it prints is recorded.
struct FullWindow {
    FakePrompt prompt;
    FakeErrors errors;
    FakeQuestions questions;
    FakeDocumentTexts texts;
    QList<QPair<QString, QStringList>> printed;
    QList<app::ResultsPrintout> printedResults;
    app::AppWindow window{[this] {
        app::WindowSeams seams = fakeSeams(prompt, errors, questions);
        seams.documentTexts = &texts;
        seams.print = [this](const QStringList &lines, const QString &title) { printed.append({title, lines}); };
        seams.printResults = [this](const app::ResultsPrintout &printout) { printedResults.append(printout); };
        return seams;
    }()};

    void trigger(const QString &entry, const QString &path = QString())
    {
        prompt.respond = nullptr;
        if (!path.isEmpty())
            prompt.respond = choose(path);
        QAction *action = window.action(entry);
        QVERIFY2(action, qPrintable(entry));
        action->trigger();
        // Back in the event loop, as after a click: what the window does next comes now.
        QCoreApplication::processEvents();
    }
};

inline QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// The application's settings in a folder of their own for the test program's run, so that no
// test reads or writes the user's.
class ScratchSettings {
public:
    ScratchSettings()
    {
        if (!dir_.isValid())
            qFatal("no scratch folder for the settings");
        QCoreApplication::setOrganizationName(QStringLiteral("sponsorenlauf-test"));
        QCoreApplication::setApplicationName(QStringLiteral("sponsorenlauf-test"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
    }
    void clear() { QSettings().clear(); }

private:
    QTemporaryDir dir_;
};

} // namespace windowfakes
