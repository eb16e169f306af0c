#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary folder for one test, removed with everything in it at the end.
// Paths handed out end without a slash; folder() ends with one, as the program's
// folder paths do.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    QString folder() const;                  // with trailing "/"
    QString path(const QString& name) const; // folder() + name
    QString write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;

private:
    QTemporaryDir FDir;
};

// Reads a whole file; an empty array when it cannot be read.
QByteArray readFileBytes(const QString& path);
// Writes bytes to a file, creating folders on the way; false on failure.
bool writeFileBytes(const QString& path, const QByteArray& bytes);
// Read-only for the owner (and everybody), or writable again for the owner.
void setReadOnly(const QString& path, bool readOnly);
// True when the tests run as root, which ignores file permissions.
bool runningAsRoot();
// Whether a file's permissions can keep this process from reading it.
bool permissionsCanDenyReading();
