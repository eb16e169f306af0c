#pragma once

#include <QByteArray>

#include <cstddef>
#include <utility>

// An open file of the operating system (a POSIX file descriptor, a Windows HANDLE) that
// closes itself, and whole reads and writes on one. The one owner of raw file handles in
// the program (durable files, the hand-over store, the instance lock, the published
// window captions).
namespace Kelvaro {

#ifdef _WIN32
using TNativeFile = void*; // HANDLE
inline TNativeFile const InvalidNativeFile = reinterpret_cast<void*>(static_cast<long long>(-1));
#else
using TNativeFile = int;
inline constexpr TNativeFile InvalidNativeFile = -1;
#endif

class TFileDescriptor {
public:
    explicit TFileDescriptor(TNativeFile AFd = InvalidNativeFile) : FFd(AFd) {}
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

    TNativeFile get() const { return FFd; }
#ifdef _WIN32
    // Some Windows calls fail with a null handle instead of the invalid one.
    bool ok() const {
        return FFd != InvalidNativeFile && FFd != nullptr;
    }
#else
    bool ok() const {
        return FFd >= 0;
    }
#endif
    // Gives the descriptor up without closing it.
    TNativeFile release() {
        return std::exchange(FFd, InvalidNativeFile);
    }
    // Closing can report a failed write-back; a caller that wrote must hear of it.
    bool close();

private:
    TNativeFile FFd;
};

// Writes every byte, going on after interruptions; false on the first failure.
bool WriteAll(TNativeFile AFd, const char* AData, std::size_t ASize);
inline bool WriteAll(TNativeFile AFd, const QByteArray& ABytes) {
    return WriteAll(AFd, ABytes.constData(), static_cast<std::size_t>(ABytes.size()));
}

// Reads up to ALimit bytes (to the end of the file when it is shorter) into ABytes;
// false when reading failed.
bool ReadAll(TNativeFile AFd, qsizetype ALimit, QByteArray& ABytes);

} // namespace Kelvaro
