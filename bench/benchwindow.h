// Stand-ins for the window's prompts in benchmarks: nothing asks, nothing may fail.
#pragma once

#include "app/errordisplay.h"
#include "app/filedialogs.h"
#include "app/questionprompt.h"

#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <optional>

namespace bench {

// An error ends the run: a benchmark of a failing path measures nothing.
struct NoErrors final : app::ErrorDisplay {
    void showError(const QString &message, const QString &detail) override
    {
        qFatal("%s %s", qPrintable(message), qPrintable(detail));
    }
};

// Answers every file dialog with the one path.
struct OnePath final : app::FilePrompt {
    QString path;
    std::optional<QString> ask(Mode, const QString &, const QString &, const QString &) override { return path; }
};

struct NoQuestions final : app::QuestionPrompt {
    bool confirm(const QString &) override { return true; }
    std::optional<int> chooseItem(const QString &, const QString &, const QStringList &) override { return 0; }
};

inline bool writeFile(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    return file.open(mode) && file.write(bytes) == bytes.size();
}

} // namespace bench
