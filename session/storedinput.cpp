/*
 * Packs bytes the caller has already read into a stored file, making the path absolute and
 * stamping the time in UTC.
 */
#include "session/storedinput.h"

#include "event/eventfile.h"

#include <QDateTime>
#include <QFileInfo>

namespace session {

event::StoredFile StoredInput(const QString &path, const QByteArray &bytes)
{
    event::StoredFile file;
    file.name = event::StoredName(path);
    file.path = QFileInfo(path).absoluteFilePath();
    file.bytes = bytes;
    file.storedAt = QDateTime::currentDateTimeUtc();
    return file;
}

} // namespace session
