#include "documents/headless.h"

namespace documents {

namespace {

QtMessageHandler previousHandler = nullptr;

// Outside a desktop session XDG_RUNTIME_DIR is often unset; the platform's start-up then warns
// about it on standard error, which is noise for a command-line tool that never shows a window.
void dropRuntimeDirWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(u"XDG_RUNTIME_DIR"))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

HeadlessGui::HeadlessGui()
{
    if (QCoreApplication::instance())
        return;
    // Forced, not defaulted: a QT_QPA_PLATFORM=xcb inherited from a desktop session would abort
    // the program when no display can be reached.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    previousHandler = qInstallMessageHandler(dropRuntimeDirWarning);
    application_ = std::make_unique<QGuiApplication>(argc_, argv_);
    qInstallMessageHandler(previousHandler);
}

HeadlessGui::~HeadlessGui() = default;

} // namespace documents
