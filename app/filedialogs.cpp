#include "app/filedialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace app {

namespace {

const QString kOpenFolderKey = QStringLiteral("Dialoge/Ordner");

// Shows the dialog in folder with offeredName in its name field; the chosen paths, or nothing.
std::optional<QStringList> choose(QFileDialog &dialog, const QString &folder, const QString &offeredName,
                                  const QString &title)
{
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (!offeredName.isEmpty())
        dialog.selectFile(offeredName);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return files;
}

} // namespace

std::optional<QString> QtFilePrompt::ask(Mode mode, const QString &folder, const QString &offeredName,
                                         const QString &title)
{
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(mode == Mode::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A typed name of a missing file is accepted for opening and saving; opening it then fails
    // with the import's own message.
    dialog.setFileMode(mode == Mode::Folder ? QFileDialog::Directory : QFileDialog::AnyFile);
    if (mode == Mode::Folder)
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (const std::optional<QStringList> files = choose(dialog, folder, offeredName, title))
        return files->front();
    return std::nullopt;
}

std::optional<QStringList> FilePrompt::askFiles(const QString &folder, const QString &offeredName, const QString &title)
{
    if (std::optional<QString> one = ask(Mode::Open, folder, offeredName, title))
        return QStringList{*one};
    return std::nullopt;
}

std::optional<QStringList> QtFilePrompt::askFiles(const QString &folder, const QString &offeredName,
                                                  const QString &title)
{
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    return choose(dialog, folder, offeredName, title);
}

QStringList FileDialog::executeMany()
{
    std::optional<QStringList> chosen = prompt_->askFiles(initialDir_, fileName_, title_);
    if (!chosen || chosen->isEmpty())
        return {};
    fileName_ = chosen->front();
    return *chosen;
}

bool FileDialog::execute()
{
    std::optional<QString> chosen = prompt_->ask(mode_, initialDir_, fileName_, title_);
    if (!chosen)
        return false;
    fileName_ = std::move(*chosen);
    return true;
}

QString OpenStartFolder()
{
    const QString remembered = QSettings().value(kOpenFolderKey).toString();
    // A folder removed or unmounted since falls back to home rather than to the platform's choice.
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    return QDir::homePath();
}

void RememberOpenFolder(const QString &chosenPath)
{
    const QString folder = QFileInfo(chosenPath).absolutePath();
    if (folder.isEmpty())
        return;
    QSettings settings;
    settings.setValue(kOpenFolderKey, folder);
    // Not remembering it (a read-only configuration folder) only costs a click next time.
    settings.sync();
}

} // namespace app
