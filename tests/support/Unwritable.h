#pragma once

#include <QString>

// Keeps a file unwritable while it lives, even for root (which ignores permissions):
// the file system's immutable flag where it can be set, the permissions otherwise.
class Unwritable {
public:
    explicit Unwritable(const QString& path);
    ~Unwritable();
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;
    // False when the file could not be made unwritable (the test should skip).
    bool active() const { return FActive; }

private:
    QString FPath;
    bool FActive = false;
    bool FImmutable = false;
};
