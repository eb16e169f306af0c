/*
 * Gives a test a folder of its own and helpers to write, read and write-protect files. The members
 * build full paths from names and pass them to the free functions, which work on any path.
 */
#include "TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

TempDir::TempDir() : FDir(QDir::tempPath() + "/kelvaro-test-XXXXXX") {}

TempDir::~TempDir() {
    // Give back write permission everywhere so that the removal cannot fail on a
    // folder or file a test made read-only.
    QDirIterator it(FDir.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // The iterator lists only what is inside the folder, so the folder itself is handled
    // separately.
    setReadOnly(FDir.path(), false);
    while (it.hasNext())
        setReadOnly(it.next(), false);
}

QString TempDir::folder() const {
    // The closing slash lets path() simply append a name.
    return FDir.path() + "/";
}

QString TempDir::path(const QString& name) const {
    return folder() + name;
}

QString TempDir::write(const QString& name, const QByteArray& bytes) const {
    const QString p = path(name);
    writeFileBytes(p, bytes);
    return p;
}

QByteArray TempDir::read(const QString& name) const {
    return readFileBytes(path(name));
}

QByteArray readFileBytes(const QString& path) {
    QFile f(path);
    // A file that cannot be opened looks the same as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeFileBytes(const QString& path, const QByteArray& bytes) {
    // Creates missing folders, so a name such as "a/b.txt" works.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

void setReadOnly(const QString& path, bool readOnly) {
    QFileInfo info(path);
    QFile::Permissions p = QFile::permissions(path);
    if (readOnly)
        p &= ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther);
    else
        p |= QFile::WriteOwner | QFile::WriteUser;
    // Without these rights a folder can be neither listed nor entered.
    if (info.isDir() && !readOnly)
        p |= QFile::ExeOwner | QFile::ExeUser | QFile::ReadOwner | QFile::ReadUser;
    QFile::setPermissions(path, p);
}
