#pragma once

#include "event/eventdata.h"

#include <QByteArray>
#include <QString>

namespace session {

// A file read for the event (a list, a bank statement, a lap file) as the event keeps it: named
// as listed, chosen from its absolute path, stored now.
event::StoredFile StoredInput(const QString &path, const QByteArray &bytes);

} // namespace session
