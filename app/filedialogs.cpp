#include "app/filedialogs.h"

#include <QFileDialog>
#include <QStringList>

namespace app {

namespace {

// Shows the dialog in folder with offeredName in its name field; the chosen paths, or nothing.
std::optional<QStringList> choose(QFileDialog &dialog, const QString &folder, const QString &offeredName)
{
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

std::optional<QString> QtFilePrompt::ask(Mode mode, const QString &folder, const QString &offeredName)
{
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(mode == Mode::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A typed name of a missing file is accepted for opening and saving; opening it then fails
    // with the import's own message.
    dialog.setFileMode(mode == Mode::Folder ? QFileDialog::Directory : QFileDialog::AnyFile);
    if (mode == Mode::Folder)
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (const std::optional<QStringList> files = choose(dialog, folder, offeredName))
        return files->front();
    return std::nullopt;
}

std::optional<QStringList> FilePrompt::askFiles(const QString &folder, const QString &offeredName)
{
    if (std::optional<QString> one = ask(Mode::Open, folder, offeredName))
        return QStringList{*one};
    return std::nullopt;
}

std::optional<QStringList> QtFilePrompt::askFiles(const QString &folder, const QString &offeredName)
{
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    return choose(dialog, folder, offeredName);
}

QStringList FileDialog::executeMany()
{
    std::optional<QStringList> chosen = prompt_->askFiles(initialDir_, fileName_);
    if (!chosen || chosen->isEmpty())
        return {};
    fileName_ = chosen->front();
    return *chosen;
}

bool FileDialog::execute()
{
    std::optional<QString> chosen = prompt_->ask(mode_, initialDir_, fileName_);
    if (!chosen)
        return false;
    fileName_ = std::move(*chosen);
    return true;
}

} // namespace app
