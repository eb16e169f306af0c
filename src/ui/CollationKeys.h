#pragma once

#include <QLocale>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

// Sort keys of the system's collation for a locale, with letter case ignored, as
// QCollator makes them on the same system: ICU's on Linux, the Windows national
// language support's (LCMapStringEx) on Windows. One instance per thread.
namespace Kelvaro {

class TCollationKeys {
public:
    explicit TCollationKeys(const QLocale& ALocale);
    ~TCollationKeys();
    TCollationKeys(const TCollationKeys&) = delete;
    TCollationKeys& operator=(const TCollationKeys&) = delete;

    // Appends the key of AText to AKeys, without a zero byte; keys compare as their
    // bytes. Nothing is appended when the locale has no collation.
    void Append(QStringView AText, std::vector<char>& AKeys);

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

} // namespace Kelvaro
