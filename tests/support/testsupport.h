#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace testsupport {

// Runs body in a forked child and returns what it returns, so that resource limits, a changed
// identity, memory peaks and mounts stay with the child. A child that ends abnormally gives a
// text saying so, which no expected value matches.
QString inChild(const std::function<QString()> &body);

// Writes bytes as the file name in folder and returns its path; a fixture that cannot be
// written ends the test program.
QString writeFixture(const QString &folder, const QString &name, const QByteArray &bytes);

// The file's bytes, or "<unreadable>".
QByteArray readAll(const QString &path);

// Every entry below root, hidden ones included: type and permissions, owner, and the content
// of a file or the target of a link. Equal snapshots mean nothing was written or left behind.
QStringList snapshot(const QString &root);

// One entry's part of a snapshot line, as the system can tell it (one source file per system):
// type, permissions and owner, and the content of a file or the target of a link.
QString describeEntry(const QString &path);

// Mounts a file system of `size` bytes on folder, seen by this process only (call it in a
// child); an error text, or nothing when it is in place.
std::optional<QString> mountSmallFileSystem(const QString &folder, int size);

// A run's standard error without its warnings ("Warnung: …", "Achtung: …"), which do not change
// the outcome: what is left is the run's errors.
QString withoutWarnings(const QString &err);

} // namespace testsupport
