#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {

// What batch::Run gave: its status and both streams.
struct BatchResult {
    int status = -1;
    QByteArray out;
    QString err;
};

// batch::Run in this process, with its two streams caught in memory.
BatchResult runBatch(const QStringList &arguments);

} // namespace testsupport
