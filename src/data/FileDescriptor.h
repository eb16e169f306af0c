#pragma once

#include <QByteArray>

#include <cstddef>
#include <utility>

// A POSIX file descriptor that closes itself, and whole reads and writes on one. The one
// owner of raw descriptors in the program (durable files, the hand-over store, the
// instance lock, the published window captions).
namespace Kelvaro {

class TFileDescriptor {
public:
    explicit TFileDescriptor(int AFd = -1) : FFd(AFd) {}
    ~TFileDescriptor() { close(); }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    TFileDescriptor(TFileDescriptor&& AOther) noexcept : FFd(AOther.release()) {}
    TFileDescriptor& operator=(TFileDescriptor&& AOther) noexcept {
        if (this != &AOther) {
            close();
            FFd = AOther.release();
        }
        return *this;
    }

    int get() const { return FFd; }
    bool ok() const { return FFd >= 0; }
    // Gives the descriptor up without closing it.
    int release() { return std::exchange(FFd, -1); }
    // Closing can report a failed write-back; a caller that wrote must hear of it.
    bool close();

private:
    int FFd;
};

// Writes every byte, going on after interruptions; false on the first failure.
bool WriteAll(int AFd, const char* AData, std::size_t ASize);
inline bool WriteAll(int AFd, const QByteArray& ABytes) {
    return WriteAll(AFd, ABytes.constData(), static_cast<std::size_t>(ABytes.size()));
}

// Reads up to ALimit bytes (to the end of the file when it is shorter) into ABytes;
// false when reading failed.
bool ReadAll(int AFd, qsizetype ALimit, QByteArray& ABytes);

} // namespace Kelvaro
