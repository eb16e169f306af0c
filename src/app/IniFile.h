#pragma once

#include "data/TextCodec.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

// A Windows-style ini file held in memory as its lines, so that a save changes only the
// values the program writes: comments, blank lines, unknown sections and keys, the order
// of everything and the file's text encoding all stay as the user left them.
namespace Kelvaro {

// An integer as an ini file stores it: decimal with an optional sign, or hexadecimal
// after "$" or "0x" (up to eight digits; the top bit gives a negative value, as the
// system colours have). Surrounding blanks are ignored. nullopt when it is no number.
std::optional<std::int32_t> ParseIniInteger(QStringView text);

class TIniFile {
public:
    enum class TLoadResult {
        Loaded,     // the file was read
        Missing,    // there is no file: the content is empty
        Unreadable, // the file exists but cannot be read or decoded: the content is empty
    };

    // Reads the whole file. A link is followed.
    TLoadResult LoadFromFile(const QString& path);
    // Takes a file's bytes; false when they cannot be decoded (the content is then empty).
    bool LoadFromBytes(const QByteArray& bytes);

    // Section and key names are matched ignoring case; the first of several equal ones
    // counts. A missing key gives the default. Values are read without the blanks
    // around them, as Windows reads ini files.
    QString ReadString(QStringView section, QStringView key, const QString& defaultValue) const;
    // A missing key, an empty value or one that is no number gives the default.
    std::int32_t ReadInteger(QStringView section, QStringView key, std::int32_t defaultValue) const;
    // Any integer other than 0 is true.
    bool ReadBool(QStringView section, QStringView key, bool defaultValue) const;
    bool KeyExists(QStringView section, QStringView key) const;

    // Replaces the value of a present key in its line; a new key goes after the last line
    // of its section, a new section to the end of the file.
    void WriteString(QStringView section, QStringView key, const QString& value);
    void WriteInteger(QStringView section, QStringView key, std::int32_t value); // decimal
    void WriteBool(QStringView section, QStringView key, bool value);            // 1 or 0

    // The bytes of the whole file, each line ended by CR LF, in the encoding the file was
    // read in. A new file, or one read as Windows-1252, is written in Windows-1252 unless
    // those bytes would read back as another text; then in UTF-8 with a byte-order mark,
    // so nothing is lost. The same for UTF-8 without a mark.
    QByteArray ToBytes() const;
    // Replaces the file at path (or a link's target) as a whole: the new content is
    // written to a temporary file beside it, flushed to disk and renamed over the old
    // one, so a crash leaves either the old or the new file. False when the file is
    // not writable for us or any step fails; the old file is then unchanged.
    bool SaveToFile(const QString& path) const;

    // How the content was read; Windows-1252 for a new file.
    TextEncoding Encoding() const { return FEncoding; }

private:
    struct TLine {
        QString Raw;     // the line as it stands in the file
        QString Section; // for a section line: its name
        QString Key;     // for a key line: the trimmed name before "="
        bool IsSection = false;
        bool IsKey() const { return !Key.isEmpty(); }
    };

    static TLine parseLine(const QString& raw);
    // The text of a file's bytes as this class reads them, and the encoding it found.
    static std::optional<QString> decode(const QByteArray& bytes, TextEncoding& encoding);
    // Index of the first section line of that name, or -1.
    qsizetype findSection(QStringView section) const;
    // End of a section's lines: the next section line or the end of the file.
    qsizetype sectionEnd(qsizetype header) const;
    // Index of the key's line, or -1.
    qsizetype findKey(QStringView section, QStringView key) const;

    std::vector<TLine> FLines;
    TextEncoding FEncoding = TextEncoding::Windows1252;
};

} // namespace Kelvaro
