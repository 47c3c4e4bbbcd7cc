#include "app/handbookdialog.h"

#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace app {

QString HandbookDialog::sourcePath()
{
    return QStringLiteral(":/handbuch/handbuch.md");
}

HandbookDialog::HandbookDialog(QWidget *parent) : QDialog(parent), browser_(new QTextBrowser(this))
{
    setWindowTitle(QStringLiteral("Handbuch – Auswertung Sponsorenlauf"));
    // Links to other pages of the handbook stay inside; addresses outside open nowhere, since
    // the handbook is read offline.
    browser_->setOpenExternalLinks(false);
    browser_->setSource(QUrl(QStringLiteral("qrc") + sourcePath()), QTextDocument::MarkdownResource);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(browser_);
    layout->addWidget(buttons);
    resize(820, 760);
}

} // namespace app
