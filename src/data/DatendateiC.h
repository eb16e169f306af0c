#pragma once

#include "data/DatenHelperC.h"
#include "platform/DurableFile.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string_view>

namespace Kelvaro {

// The largest data or notes file the program reads, whatever its encoding: 256 MiB.
// Such a file loads within about a gigabyte of memory (a file of a million entries is
// about 75 MB); a bigger one is refused before it is read.
inline constexpr std::size_t MaxTextFileBytes = std::size_t{256} << 20;

// Reads a whole text file into one string: RTF as its plain text, a byte-order mark
// decides UTF-8 or UTF-16, otherwise UTF-8 when the bytes are valid UTF-8 beyond ASCII,
// else Windows-1252. False when the file cannot be opened, read or decoded, or its text
// holds a NUL character.
bool LoadTextFile(const QString& FileName, QString& AText);

// Saves a data file's whole text, the title and then the lines, the way every data file
// is saved: the ".bak" copy first, then the file replaced in one step, each tried as
// ARetry says, in Windows-1252 unless that would change the text. The editor saves
// whole texts this way.
SaveResult SaveDatendateiText(const QString& AFilename, const QString& ATitel,
                              const QStringList& ALines,
                              const TRetryPolicy& ARetry = TRetryPolicy::Default());
// The same with the lines as one text, each ended by "\n" (the last one may lack it), as
// an editor holds them.
SaveResult SaveDatendateiBody(const QString& AFilename, const QString& ATitel, QStringView ABody,
                              const TRetryPolicy& ARetry = TRetryPolicy::Default());

// A title as the program shows it everywhere (window, chooser, questions): "(Kein Titel)"
// when it is empty or blank, else the title itself.
QString ShownTitel(const QString& ATitel);

// One data file in memory: a title line and the lines after it, whose non-empty,
// distinct (ignoring case) texts are the entries. The entries are kept twice, in file
// order and sorted; both arrays are shared with whoever asked for them and are never
// changed, so a search may read them on another thread.
class TDatendatei {
public:
    explicit TDatendatei(const QString& AFilename = QString());
    TDatendatei(const TDatendatei&) = delete;
    TDatendatei& operator=(const TDatendatei&) = delete;

    void Clear();
    void Assign(const TDatendatei* ADatendatei);
    bool LoadFile(const QString& AFilename);
    bool SaveFile();
    bool New(const QString& NewText);
    bool Change(const QString& FindText, const QString& NewText);
    bool Delete(const QString& S);
    bool SetTitel(const QString& ATitel, bool IsNewTitel);
    bool Update();
    void ClearIsUpdated() { IsUpdated = false; }

    TDatensatzDynArray GetList(bool ASortList) const;
    // Entry Index of the sorted (ASortList) or file-order array; an entry with Index 0
    // and empty texts when Index is out of range.
    TDatensatz Items(std::int32_t Index, bool ASortList) const;
    std::int32_t IndexOf(const QString& S) const;
    std::int32_t IndexOf(const TDatensatz& Datensatz) const;
    QString GetItemString(const QString& Stern) const;
    bool Ident(const TDatendatei& Datendatei) const;

    const QString& Filename() const { return FFilename; }
    std::int64_t FileDateTime() const { return FFileDateTime; } // ns since 1970, 0 when none
    const QString& Titel() const { return FTitel; }
    // The title as the program shows it: ShownTitel(Titel()).
    QString TitelCheckString() const;
    std::int32_t Count() const { return static_cast<std::int32_t>(FFileOrder->size()); }

    // The lines after the title, as they are written back.
    std::int32_t LineCount() const { return static_cast<std::int32_t>(FStore->lineCount()); }
    QString Line(std::int32_t Index) const;
    QString LinesText() const { return LinesText(u"\r\n"); } // every line followed by CR LF
    // Every line followed by ABreak (ASCII characters). With ATrimEnds without the blank
    // lines and white space before the first and after the last text, and then ended by
    // one ABreak unless nothing is left.
    QString LinesText(std::u16string_view ABreak, bool ATrimEnds = false) const;

    // How saving retries; tests make it impatient or count its pauses.
    void SetRetryPolicy(std::shared_ptr<const TRetryPolicy> APolicy);
    const std::shared_ptr<const TRetryPolicy>& RetryPolicy() const { return FRetry; }

    bool IsUpdated = false;
    QString LastErrorString;

private:
    // Position in the file-order array of the entry whose lower-case text is lower
    // (UTF-8), or -1.
    std::int32_t findLower(std::string_view lower) const;
    std::int32_t sortedPositionOf(LineId line) const;
    std::int32_t sortedInsertPosition(std::string_view cs) const;
    bool sameLines(const TDatendatei& other) const;
    bool writeTo(const ByteSink& sink) const;

    QString FFilename;
    std::int64_t FFileDateTime = 0;
    QString FTitel;
    std::shared_ptr<const LineStore> FStore;
    std::shared_ptr<const std::vector<LineId>> FFileOrder;
    std::shared_ptr<const std::vector<LineId>> FSorted;
    // The positions of the lines of the last arrays handed out, for the next ones of the
    // same lists: made once per list, by the first search over it.
    mutable std::shared_ptr<const TEntryPositions> FFileOrderPositions, FSortedPositions;
    std::shared_ptr<const TRetryPolicy> FRetry;
};

} // namespace Kelvaro
