#pragma once

#include <QString>

// Keeps a file unwritable while it lives, even for root (which ignores permissions):
// the file system's immutable flag where it can be set. On Windows the file is held open
// without leave for others to write, rename or delete it, as a virus scanner or another
// program does.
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
    void* FHandle = nullptr; // Windows: the handle that holds the file
};
