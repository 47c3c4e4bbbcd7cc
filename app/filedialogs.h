#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace app {

// The platform's modal file dialog, reduced to what the window needs of it.
class FilePrompt {
public:
    enum class Mode { Open, Save, Folder };
    virtual ~FilePrompt() = default;
    // folder empty leaves the starting folder to the platform; offeredName (a full path, or
    // empty) stands in the name field; title empty gives the platform's own title. The chosen
    // full path, or nothing when cancelled.
    virtual std::optional<QString> ask(Mode mode, const QString &folder, const QString &offeredName,
                                       const QString &title) = 0;
    // Several files to open, in the order shown; by default one file through ask().
    virtual std::optional<QStringList> askFiles(const QString &folder, const QString &offeredName,
                                                const QString &title);
};

// QFileDialog without filter or default extension; a single file, which need not exist; an
// existing file is replaced without a question.
class QtFilePrompt final : public FilePrompt {
public:
    explicit QtFilePrompt(QWidget *parent) : parent_(parent) {}
    std::optional<QString> ask(Mode mode, const QString &folder, const QString &offeredName,
                               const QString &title) override;
    // Existing files only: several can be chosen, so a typed name must name a file.
    std::optional<QStringList> askFiles(const QString &folder, const QString &offeredName,
                                        const QString &title) override;

private:
    QWidget *parent_;
};

// One dialog of the window (OpenDialog1, SaveDialog1): it offers the name it last returned,
// and a cancelled showing leaves that name as it was.
class FileDialog {
public:
    FileDialog(FilePrompt::Mode mode, FilePrompt &prompt, QString title = {})
        : mode_(mode),
          prompt_(&prompt),
          title_(std::move(title))
    {}

    void setInitialDir(const QString &folder) { initialDir_ = folder; }
    const QString &initialDir() const { return initialDir_; }
    const QString &fileName() const { return fileName_; }
    void setTitle(const QString &title) { title_ = title; }

    // True when a name was chosen; fileName() then holds it.
    bool execute();
    // Several files to open; the chosen full paths, empty when cancelled. fileName() becomes
    // the first of them.
    QStringList executeMany();

private:
    FilePrompt::Mode mode_;
    FilePrompt *prompt_;
    QString title_;
    QString initialDir_;
    QString fileName_;
};

// Where an open dialog starts: the folder a file was last opened from, remembered between runs
// in the application's settings, else the home folder. Never the program's own folder, which
// holds no input files (on Linux it is /usr/bin).
QString OpenStartFolder();
// Remembers the folder of a file just chosen in an open dialog.
void RememberOpenFolder(const QString &chosenPath);

} // namespace app
