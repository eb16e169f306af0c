#pragma once

#include "platform/Utf8.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Reading and writing text files: byte-order marks, RTF, UTF-8 and Windows-1252.
namespace Kelvaro {

enum class TextEncoding {
    Windows1252, // no mark, not UTF-8
    Utf8,        // no mark, valid UTF-8 with bytes beyond ASCII
    Utf8Bom,
    Utf16LE,
    Utf16BE,
    Rtf,
};

// Windows-1252 byte to Unicode. The five bytes the code page leaves open map to the C1
// control of the same number, as Windows does, so that every byte survives a round trip.
char16_t Cp1252ToUnicode(unsigned char byte);
// Unicode to a Windows-1252 byte; nullopt when the code page cannot represent it.
std::optional<unsigned char> UnicodeToCp1252(char32_t ch);

// A first look at a file's bytes, given in pieces of any size: whether they are valid
// UTF-8 and reach beyond ASCII, whether a NUL is among them, and how many lines they
// hold at most (line breaks CR LF, CR or LF, plus one).
class TTextSurvey {
public:
    void Add(std::string_view piece);
    // Takes in the survey of the bytes that follow, made on its own (by another thread
    // meanwhile). They must begin with a character's first byte, not inside a UTF-8
    // sequence. Finish() follows as after the last piece.
    void Join(const TTextSurvey& next);
    void Finish(); // after the last piece
    bool ValidUtf8() const { return FValid; }
    bool NonAscii() const { return FNonAscii; }
    bool HasNul() const { return FNul; }
    std::size_t Lines() const { return FLines; }

private:
    bool FValid = true, FNonAscii = false, FNul = false, FPendingCr = false;
    bool FEmpty = true, FStartsWithLf = false;
    std::size_t FLines = 1;
    std::string FCarry; // the start of a UTF-8 sequence cut by the end of a piece
};

// How a file's bytes are to be read, by its first bytes and, without a mark, its content.
TextEncoding DetectEncoding(QByteArrayView bytes);
// The encoding a file's first bytes name on their own: RTF or a byte-order mark.
std::optional<TextEncoding> EncodingByMark(QByteArrayView bytes);

// The text of a whole file's bytes. nullopt when the bytes cannot be decoded or the text
// holds a NUL character: such a file is treated as unreadable so that it is never
// overwritten with a cut-off text.
std::optional<QString> DecodeText(QByteArrayView bytes, TextEncoding* encoding = nullptr);

// The same on UTF-8, appended to out; input must be valid UTF-8.
void AppendLowerCaseUtf8(std::string_view utf8, std::string& out);

// Appends the lower-case form of one code point as UTF-8 to out (at most 6 bytes),
// returns the number of bytes written.
std::size_t WriteLowerCaseUtf8(char32_t ch, char* out);

// Writing: a text is written in Windows-1252 without a mark only when reading those
// bytes back gives exactly the same text; any other text goes to UTF-8 with a byte-order
// mark, so nothing is lost. Windows-1252 bytes can fail to read back in two ways: a
// character the code page lacks, or bytes that a reader takes for something else (a
// title "ÿþ" is the UTF-16 mark FF FE, "{\rtf" is RTF, "Ã¤" is the UTF-8 of "ä").
bool FitsWindows1252(QStringView text);
// hasNonAscii tells whether any byte was beyond ASCII (only when the text fits).
bool FitsWindows1252Utf8(std::string_view utf8, bool* hasNonAscii = nullptr);
QByteArray EncodeWindows1252(QStringView text); // text must fit
// Appends valid UTF-8 text in Windows-1252; the text must fit.
void AppendWindows1252(std::string_view utf8, std::string& out);
// The bytes of a whole file (its lines already ended by CR LF), by the rule above.
QByteArray EncodeTextFile(QStringView text);

// The same decision for a text that is written line by line without being held whole
// (a data file): it is told every line in file order, in UTF-8, and then says whether
// the file may be written in Windows-1252. Lines are ended by CR LF.
class TWindows1252Check {
public:
    void AddLine(std::string_view utf8);
    bool ReadsBack() const { return FFits && FMarkFree && !(FNonAscii && FAllUtf8); }

private:
    bool FFirst = true;
    bool FFits = true;
    bool FMarkFree = true;  // the first bytes name no mark and no RTF
    bool FNonAscii = false; // some byte beyond ASCII
    bool FAllUtf8 = true;   // every line's Windows-1252 bytes are valid UTF-8 so far
    std::string FScratch;
};

} // namespace Kelvaro
