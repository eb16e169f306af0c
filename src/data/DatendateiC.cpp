/*
 * Loads a text file as a title and lines, keeps its entries in file order and sorted, edits them
 * and writes the file back. Loading takes the encoding from a mark or from a survey of the bytes,
 * then parses the text. An edit builds a new store and new arrays of line ids beside the current
 * ones and swaps the pointers in last, so arrays handed out earlier keep their content. Lookups
 * rely on the file-order array ascending by line id and on the sorted array following
 * CompareUtf16Order. Update compares file times, reloads, and reports a change only when title or
 * lines differ.
 */
#include "data/DatendateiC.h"

#include "data/DataFileParser.h"
#include "data/EntrySort.h"
#include "data/FastFind.h"
#include "data/TextCodec.h"
#include "platform/BigBuffer.h"
#include "platform/TwoThreads.h"

#include <algorithm>
#include <new>
#include <thread>

namespace Kelvaro {
namespace {

// One empty list shared by all objects without entries. The list pointers are thus never null,
// which Count and the searches need because they dereference them unchecked.
std::shared_ptr<const std::vector<LineId>> noLines() {
    static const auto none = std::make_shared<const std::vector<LineId>>();
    return none;
}

std::string lowerUtf8(const QString& s) {
    const QByteArray utf8 = s.toUtf8();
    std::string lower;
    lower.reserve(static_cast<std::size_t>(utf8.size()));
    AppendLowerCaseUtf8(std::string_view(utf8.data(), static_cast<std::size_t>(utf8.size())),
                        lower);
    return lower;
}

// The first bytes of a file name an encoding of their own (a byte-order mark, RTF);
// without one, all its bytes decide, so a plain file is surveyed first.
constexpr std::size_t SurveyPieceBytes = 2u << 20;

// The bytes [from, to) of the file, surveyed but not finished.
std::optional<TTextSurvey> surveyBytes(const DurableFile::TPieceReader& file, std::size_t from,
                                       std::size_t to) {
    TTextSurvey survey;
    BigBuffer buffer(std::min(SurveyPieceBytes, to - from), BigBuffer::Pages::Huge);
    if (!buffer.valid())
        return std::nullopt;
    // readAt may deliver less than was asked for, so the offset moves by what came, not by the
    // buffer size.
    for (std::size_t offset = from; offset < to;) {
        const std::optional<std::size_t> got =
            file.readAt(offset, buffer.data(), std::min(buffer.capacity(), to - offset));
        if (!got)
            return std::nullopt;
        if (*got == 0)
            break; // the file got shorter meanwhile: take what is there
        survey.Add(std::string_view(buffer.data(), *got));
        offset += *got;
    }
    return survey;
}

// A big file is surveyed in two halves, each on its own core; the second begins with the
// first character that starts at or after the middle.
std::optional<TTextSurvey> surveyFile(const DurableFile::TPieceReader& file, std::size_t from) {
    // Keeps to - from from wrapping around when the file is shorter than from.
    const std::size_t to = std::max(from, file.size());
    std::optional<TTextSurvey> survey, second;
    // hardware_concurrency may return 0 when the number of cores is unknown; the file is then
    // surveyed in one piece.
    if (to - from >= ParseOptions().TwoHalvesFrom && std::thread::hardware_concurrency() >= 2) {
        std::size_t middle = from + (to - from) / 2;
        unsigned char next[3] = {};
        const std::optional<std::size_t> got =
            file.readAt(middle, reinterpret_cast<char*>(next), sizeof next);
        if (!got)
            return std::nullopt;
        // Without this step a character cut in two would look like broken UTF-8 in both halves. If
        // the middle falls on the A4 of "ä" (C3 A4), it moves on by one and the first half keeps
        // both bytes. Three bytes are enough to look at, since a UTF-8 character has at most three
        // continuation bytes.
        for (std::size_t i = 0; i < *got && (next[i] & 0xC0) == 0x80; ++i)
            ++middle; // a UTF-8 continuation byte
        OnTwoThreads([&] { survey = surveyBytes(file, from, middle); },
                     [&] { second = surveyBytes(file, middle, to); });
        if (!survey || !second)
            return std::nullopt;
        // Joined in file order and before Finish, which is called once, on the survey of the whole
        // range.
        survey->Join(*second);
    } else {
        survey = surveyBytes(file, from, to);
        if (!survey)
            return std::nullopt;
    }
    survey->Finish();
    return survey;
}

// Reads and parses a data file's text. A plain file (Windows-1252 or UTF-8, with or
// without a mark) is read twice in pieces: once to learn its encoding and size, once
// to decode it straight into the text blocks; the whole file is never held at once.
// Other files are decoded whole first.
std::optional<ParsedDataFile> readDataFile(const QString& path) {
    DurableFile::TPieceReader file;
    if (!file.open(path, MaxTextFileBytes))
        return std::nullopt;
    // A file shorter than four bytes fills only part of head, so the mark is looked for in just
    // the bytes that were read.
    char head[4] = {};
    const std::optional<std::size_t> headBytes = file.readAt(0, head, sizeof head);
    if (!headBytes)
        return std::nullopt;
    const std::optional<TextEncoding> marked =
        EncodingByMark(QByteArrayView(head, static_cast<qsizetype>(*headBytes)));
    if (!marked || *marked == TextEncoding::Utf8Bom) {
        // The UTF-8 mark is the three bytes EF BB BF; they are not part of the title.
        const std::size_t from = marked ? 3 : 0;
        const std::optional<TTextSurvey> survey = surveyFile(file, from);
        if (!survey)
            return std::nullopt;
        // A NUL in an unmarked file makes it unreadable. With a mark the file goes on to the
        // decoder below instead.
        if (survey->HasNul() && !marked)
            return std::nullopt;
        // Unmarked text counts as UTF-8 only if it is valid and goes beyond ASCII. A lone E4 is
        // not valid UTF-8, so such a file is read as Windows-1252; pure ASCII also takes that way,
        // which gives the same characters.
        const bool utf8 = marked || (survey->ValidUtf8() && survey->NonAscii());
        // A marked file that is not clean UTF-8 goes to the decoder, which replaces
        // what it cannot read.
        if (!marked || (survey->ValidUtf8() && !survey->HasNul())) {
            // The parser counts from the first byte after the mark: its offset 0 is byte 3 of a
            // marked file. The size passed below leaves out the same bytes.
            const ReadPiece read = [&file, from](std::size_t offset, char* to, std::size_t n) {
                return file.readAt(from + offset, to, n);
            };
            return ParseDataFile(read, file.size() - std::min(from, file.size()), survey->Lines(),
                                 utf8);
        }
    }
    // Reached by files with another mark, and by UTF-8 marked files that are invalid or hold a
    // NUL.
    QByteArray bytes(static_cast<qsizetype>(file.size()), Qt::Uninitialized);
    const std::optional<std::size_t> got = file.readAt(0, bytes.data(), file.size());
    if (!got)
        return std::nullopt;
    // The array was not initialised, so bytes beyond those read would be garbage to the decoder.
    bytes.truncate(static_cast<qsizetype>(*got));
    const std::optional<QString> text = DecodeText(bytes);
    if (!text)
        return std::nullopt;
    bytes = text->toUtf8();
    return ParseDataFileText(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), true);
}

// The view borrows the array's bytes: the array must outlive it and stay unchanged, which is why
// callers keep it in a named variable.
std::string_view bytesOf(const QByteArray& a) {
    return std::string_view(a.constData(), static_cast<std::size_t>(a.size()));
}

} // namespace

bool LoadTextFile(const QString& FileName, QString& AText) {
    // A file too big for the memory left is unreadable, like any other.
    try {
        QByteArray bytes;
        if (!DurableFile::ReadFile(FileName, bytes, MaxTextFileBytes))
            return false;
        std::optional<QString> text = DecodeText(bytes);
        if (!text)
            return false;
        // AText is assigned only once everything has succeeded; after a false return it still
        // holds what the caller had in it.
        AText = std::move(*text);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Lines are joined with "\n" and split there again by SaveDatendateiBody, so an element that
// itself contains "\n" is written as several lines.
SaveResult SaveDatendateiText(const QString& AFilename, const QString& ATitel,
                              const QStringList& ALines, const TRetryPolicy& ARetry) {
    QString body;
    for (const QString& line : ALines)
        body += line + u'\n';
    return SaveDatendateiBody(AFilename, ATitel, body, ARetry);
}

SaveResult SaveDatendateiBody(const QString& AFilename, const QString& ATitel, QStringView ABody,
                              const TRetryPolicy& ARetry) {
    QString text;
    // Room for the whole result: one more character for each "\n" that becomes CR LF, two for the
    // title's break and two for a last line without "\n". Title "T" with body "a\nb" gives 1 + 3 +
    // 1 + 4 = 9, just the length of the three lines written.
    text.reserve(ATitel.size() + ABody.size() + ABody.count(u'\n') + 4);
    text += ATitel;
    text += QStringLiteral("\r\n");
    qsizetype from = 0;
    // A "\n" at the very end leaves from at the body's size, so no extra blank line follows. Blank
    // lines in between are kept: "a\n\nb" gives three lines. An empty body writes the title alone.
    while (from < ABody.size()) {
        qsizetype end = ABody.indexOf(u'\n', from);
        if (end < 0)
            end = ABody.size();
        text += ABody.mid(from, end - from);
        text += QStringLiteral("\r\n");
        from = end + 1;
    }
    const QByteArray bytes = EncodeTextFile(text);
    text = QString(); // the encoded bytes are all that is written
    return DurableFile::SaveWithBackup(
        AFilename, DurableFile::ChangeExtension(AFilename, QStringLiteral(".bak")),
        [&bytes](const ByteSink& sink) { return sink(bytesOf(bytes)); }, ARetry);
}

// The lists and the store start out empty rather than null. A failed load leaves the object in
// that state, with the reason in LastErrorString.
TDatendatei::TDatendatei(const QString& AFilename)
    : FStore(LineStore::empty()), FFileOrder(noLines()), FSorted(noLines()),
      FRetry(std::make_shared<TRetryPolicy>(TRetryPolicy::Default())) {
    if (!AFilename.isEmpty())
        LoadFile(AFilename);
}

// Also resets IsUpdated and LastErrorString, so whoever calls this must set them afterwards. The
// retry policy stays.
void TDatendatei::Clear() {
    FFilename.clear();
    FFileDateTime = 0;
    FTitel.clear();
    FStore = LineStore::empty();
    FFileOrder = noLines();
    FSorted = noLines();
    FFileOrderPositions.reset();
    FSortedPositions.reset();
    IsUpdated = false;
    LastErrorString.clear();
}

// Null leaves this object empty. The source must be another object, since this one is cleared
// first. The retry policy and the error text are not taken over.
void TDatendatei::Assign(const TDatendatei* ADatendatei) {
    Clear();
    if (!ADatendatei)
        return;
    // Everything below is immutable and shared: a copy costs nothing.
    FFilename = ADatendatei->FFilename;
    FFileDateTime = ADatendatei->FFileDateTime;
    FTitel = ADatendatei->FTitel;
    FStore = ADatendatei->FStore;
    FFileOrder = ADatendatei->FFileOrder;
    FSorted = ADatendatei->FSorted;
    FFileOrderPositions = ADatendatei->FFileOrderPositions;
    FSortedPositions = ADatendatei->FSortedPositions;
    IsUpdated = ADatendatei->IsUpdated;
}

bool TDatendatei::LoadFile(const QString& AFilenameRef) {
    // A copy: the caller may pass this object's own Filename, which Clear empties.
    const QString AFilename = AFilenameRef;
    if (!DurableFile::IsFile(AFilename)) {
        LastErrorString = QStringLiteral("Die Datendatei \"%1\" existiert nicht!").arg(AFilename);
        return false;
    }
    // The file is parsed completely before Clear is called, so a failed load keeps the present
    // content and changes just LastErrorString. The price is that old and new content are in
    // memory together for a moment.
    std::optional<ParsedDataFile> parsed;
    try {
        parsed = readDataFile(AFilename);
    } catch (const std::bad_alloc&) {
        // Too big for the memory left: unreadable, like any other file we cannot read.
    }
    if (!parsed) {
        LastErrorString =
            QStringLiteral("Die Datendatei \"%1\" konnte nicht geladen werden!").arg(AFilename);
        return false;
    }
    Clear();
    FFileDateTime = DurableFile::ModificationTime(AFilename);
    FFilename = AFilename;
    FTitel = std::move(parsed->Titel);
    FStore = std::move(parsed->Store);
    FFileOrder = std::make_shared<const std::vector<LineId>>(std::move(parsed->FileOrder));
    FSorted = std::make_shared<const std::vector<LineId>>(std::move(parsed->Sorted));
    return true;
}

// Goes over the lines twice: first to learn whether title and lines all survive Windows-1252, then
// to write them. One character that does not survive turns the whole file into UTF-8. All buffers
// are local, so a repeated call starts from the beginning.
bool TDatendatei::writeTo(const ByteSink& sink) const {
    const QByteArray titel = FTitel.toUtf8();
    TWindows1252Check check;
    check.AddLine(bytesOf(titel));
    std::string room;
    FStore->forEachLine([&](LineId line) { check.AddLine(FStore->lineText(line, room)); });
    const bool windows1252 = check.ReadsBack();

    std::string buffer;
    constexpr std::size_t Chunk = 1 << 20;
    // The buffer is handed on only after a line has taken it to the chunk size. The extra 4096
    // bytes take up that overshoot without a reallocation, unless the line is longer.
    buffer.reserve(Chunk + 4096);
    bool ok = true;
    const auto put = [&](std::string_view utf8) {
        if (windows1252)
            AppendWindows1252(utf8, buffer);
        else
            buffer.append(utf8);
        buffer.append("\r\n");
        if (buffer.size() >= Chunk) {
            // After a failure the sink is not called again. forEachLine still runs to its end, and
            // clearing the buffer keeps it from growing meanwhile.
            ok = ok && sink(buffer);
            buffer.clear();
        }
    };
    // The mark lets a later load recognise UTF-8 from the first bytes.
    if (!windows1252)
        buffer.append("\xEF\xBB\xBF");
    put(bytesOf(titel));
    FStore->forEachLine([&](LineId line) { put(FStore->lineText(line, room)); });
    return ok && sink(buffer);
}

bool TDatendatei::SaveFile() {
    const QString backup = DurableFile::ChangeExtension(FFilename, QStringLiteral(".bak"));
    const SaveResult result = DurableFile::SaveWithBackup(
        FFilename, backup, [this](const ByteSink& sink) { return writeTo(sink); }, *FRetry);
    switch (result) {
    case SaveResult::BackupFailed:
        LastErrorString =
            QStringLiteral("Die Backupdatei \"%1\" konnte nicht gespeichert werden!").arg(backup);
        return false;
    case SaveResult::WriteFailed:
        LastErrorString =
            QStringLiteral("Die Datendatei \"%1\" konnte nicht gespeichert werden!").arg(FFilename);
        return false;
    case SaveResult::Saved:
        break;
    }
    // Takes over the time of the file just written, otherwise Update would see this object's own
    // save as a change from outside. A time of 0 means none could be had, and the old one stays.
    if (const std::int64_t time = DurableFile::ModificationTime(FFilename))
        FFileDateTime = time;
    return true;
}

// Searches the lower-case texts block by block as raw bytes. In a block the texts follow one
// another, each ended by "\n", and starts holds their offsets plus the end of the last.
std::int32_t TDatendatei::findLower(std::string_view lower) const {
    if (lower.empty())
        return -1;
    // The line break ties the hit to the end of a text; its beginning is checked below. Searching
    // "apfel" in "bratapfel\napfel\n" (starts 0, 10, 16) first hits at 4, inside slot 0, which
    // begins at 0, so the search goes on at 10. The hit there begins slot 1, whose length 16 - 10
    // = 6 equals the needle's.
    std::string needle(lower);
    needle.push_back('\n');
    for (const auto& block : FStore->blocks()) {
        const std::string_view data = block->icData();
        const std::uint32_t* starts = block->icStarts();
        std::size_t from = 0;
        while (from < data.size()) {
            const std::size_t hit = FindBytes(data.substr(from), needle);
            if (hit == std::string_view::npos)
                break;
            const std::size_t pos = from + hit;
            // The hit counts only when it is a whole slot's text.
            const std::uint32_t* s = std::upper_bound(starts, starts + block->count() + 1,
                                                      static_cast<std::uint32_t>(pos)) -
                                     1;
            const std::uint32_t local = static_cast<std::uint32_t>(s - starts);
            if (*s == pos && starts[local + 1] - *s == needle.size()) {
                // A slot may have no line any more, and a line need not be an entry; in both cases
                // the search goes on. The binary search needs the file-order array ascending by
                // line id.
                if (const auto line = FStore->lineOfSlot(block->firstSlot() + local)) {
                    const auto it = std::lower_bound(FFileOrder->begin(), FFileOrder->end(), *line);
                    if (it != FFileOrder->end() && *it == *line)
                        return static_cast<std::int32_t>(it - FFileOrder->begin());
                }
            }
            // Continue at the next slot: this one cannot hold a second whole match.
            from = starts[local + 1];
        }
    }
    return -1;
}

// Ignores case but does not trim S: surrounding blanks count. New and Change trim a new text
// before they look for it here.
std::int32_t TDatendatei::IndexOf(const QString& S) const {
    return findLower(lowerUtf8(S));
}

std::int32_t TDatendatei::IndexOf(const TDatensatz& Datensatz) const {
    const QByteArray lower = Datensatz.TextIgnoreCase.toUtf8();
    return findLower(bytesOf(lower));
}

// The first place whose entry does not sort before cs. FSorted must be in the order of this same
// comparison, or the binary search goes astray.
std::int32_t TDatendatei::sortedInsertPosition(std::string_view cs) const {
    std::string room;
    const auto it = std::lower_bound(
        FSorted->begin(), FSorted->end(), cs, [&](LineId line, std::string_view text) {
            return CompareUtf16Order(FStore->entryCs(line, room), text) < 0;
        });
    return static_cast<std::int32_t>(it - FSorted->begin());
}

// Works only for a line that is an entry, and only while FStore still holds the text it was sorted
// by. Entries differ even when case is ignored, so the search lands on this very line.
std::int32_t TDatendatei::sortedPositionOf(LineId line) const {
    std::string room;
    return sortedInsertPosition(FStore->entryCs(line, room));
}

bool TDatendatei::New(const QString& NewText) {
    TDatensatz entry;
    if (!entry.SetData(NewText, LineCount()))
        return false;
    // Compared as an entry, trimmed: "Apfel " is the entry Apfel.
    if (IndexOf(entry.TextCaseSensitive) >= 0)
        return false;
    // The line is stored as it was typed, blanks included; just the checks above use the trimmed
    // text.
    LineId line;
    auto store = FStore->withNewLine(NewText, &line);

    auto fileOrder = std::make_shared<std::vector<LineId>>();
    fileOrder->reserve(FFileOrder->size() + 1);
    fileOrder->assign(FFileOrder->begin(), FFileOrder->end());
    // Appending keeps the ids ascending, as findLower needs, because the new line's id is higher
    // than the ones before.
    fileOrder->push_back(line);

    std::string room;
    // The new text must come from the new store, as FStore does not know the line yet. With
    // entries A and C, a new B gets position 1 and goes between the two copied parts.
    const std::int32_t at = sortedInsertPosition(store->entryCs(line, room));
    auto sorted = std::make_shared<std::vector<LineId>>();
    sorted->reserve(FSorted->size() + 1);
    sorted->assign(FSorted->begin(), FSorted->begin() + at);
    sorted->push_back(line);
    sorted->insert(sorted->end(), FSorted->begin() + at, FSorted->end());

    // Members change only after everything has been built, so running out of memory above leaves
    // the old state intact.
    FStore = std::move(store);
    FFileOrder = std::move(fileOrder);
    FSorted = std::move(sorted);
    return true;
}

bool TDatendatei::Change(const QString& FindText, const QString& NewText) {
    if (NewText == FindText)
        return false;
    const std::int32_t k = IndexOf(FindText);
    if (k < 0)
        return false;
    // An entry never becomes blank: such a line would no longer be an entry. Compared as
    // the entry it becomes, trimmed.
    const QString trimmed = TrimText(NewText);
    if (trimmed.isEmpty())
        return false;
    // Finding the entry itself is fine: that is how "apfel" can become "Apfel". Any other hit
    // would make two equal entries.
    const std::int32_t other = IndexOf(trimmed);
    if (other >= 0 && other != k)
        return false;

    const LineId line = (*FFileOrder)[static_cast<std::size_t>(k)];
    // Must come before the store is replaced, since the entry is found in FSorted by its old text.
    const std::int32_t from = sortedPositionOf(line);
    auto store = FStore->withChangedLine(line, NewText);

    // The file-order array holds the same lines: only the sorted one changes.
    auto sorted = std::make_shared<std::vector<LineId>>();
    // The line is taken out first and then placed by its new text. Changing A to D in A, C, E
    // leaves C, E, and D goes in at position 1.
    sorted->reserve(FSorted->size());
    sorted->assign(FSorted->begin(), FSorted->begin() + from);
    sorted->insert(sorted->end(), FSorted->begin() + from + 1, FSorted->end());
    // Two rooms, because text may point into the first one while the comparison fills the other;
    // with a single one the text searched for would be overwritten.
    std::string room, otherRoom;
    const std::string_view text = store->entryCs(line, room);
    const auto at =
        std::lower_bound(sorted->begin(), sorted->end(), text, [&](LineId l, std::string_view t) {
            return CompareUtf16Order(store->entryCs(l, otherRoom), t) < 0;
        });
    sorted->insert(at, line);

    FStore = std::move(store);
    FSorted = std::move(sorted);
    return true;
}

// Both positions are looked up while the store still has the line. A hit means there is at least
// one entry, so the sizes reduced by one cannot wrap around.
bool TDatendatei::Delete(const QString& S) {
    const std::int32_t k = IndexOf(S);
    if (k < 0)
        return false;
    const LineId line = (*FFileOrder)[static_cast<std::size_t>(k)];
    const std::int32_t s = sortedPositionOf(line);

    auto fileOrder = std::make_shared<std::vector<LineId>>();
    fileOrder->reserve(FFileOrder->size() - 1);
    fileOrder->assign(FFileOrder->begin(), FFileOrder->begin() + k);
    fileOrder->insert(fileOrder->end(), FFileOrder->begin() + k + 1, FFileOrder->end());
    auto sorted = std::make_shared<std::vector<LineId>>();
    sorted->reserve(FSorted->size() - 1);
    sorted->assign(FSorted->begin(), FSorted->begin() + s);
    sorted->insert(sorted->end(), FSorted->begin() + s + 1, FSorted->end());

    FStore = FStore->withoutLine(line);
    FFileOrder = std::move(fileOrder);
    FSorted = std::move(sorted);
    return true;
}

// With IsNewTitel the old title is kept as an entry. The result tells whether that entry was
// added, not whether the title changed: it is false for a blank old title or one that is already
// an entry, though the new title is set all the same.
bool TDatendatei::SetTitel(const QString& ATitel, bool IsNewTitel) {
    if (!IsNewTitel) {
        FTitel = ATitel;
        return false;
    }
    const QString old = TrimText(FTitel);
    FTitel = ATitel;
    return old.isEmpty() ? false : New(old);
}

bool TDatendatei::Update() {
    // The file has vanished: the object becomes empty, its file name included. IsUpdated is set
    // after Clear, which would reset it.
    if (!FFilename.isEmpty() && !DurableFile::Exists(FFilename)) {
        Clear();
        IsUpdated = true;
        return true;
    }
    const std::int64_t time = DurableFile::ModificationTime(FFilename);
    // Any difference counts, so a file replaced by an older one is loaded too.
    if (time == FFileDateTime)
        return false;
    // Holds on to the old content for the comparison; it merely shares the pointers that LoadFile
    // replaces. If loading fails, content and time stay as they were, and the next Update tries
    // again.
    TDatendatei copy;
    copy.Assign(this);
    if (!LoadFile(FFilename))
        return false;
    const bool same = copy.FTitel == FTitel && sameLines(copy);
    // A file with a new time but the same content does not count as updated. LoadFile resets the
    // flag through Clear, so it is set here afterwards.
    IsUpdated = !same;
    return !same;
}

TDatensatzDynArray TDatendatei::GetList(bool ASortList) const {
    const std::shared_ptr<const std::vector<LineId>>& lines = ASortList ? FSorted : FFileOrder;
    std::shared_ptr<const TEntryPositions>& positions =
        ASortList ? FSortedPositions : FFileOrderPositions;
    // An edit or load puts another list object in place, which makes the kept positions unfit;
    // they are replaced here, not where the list changes. After Change the file-order positions
    // still fit, as that list stays. This writes a mutable member without a lock, so calls on one
    // object must not overlap.
    if (!positions || !positions->IsFor(lines))
        positions = std::make_shared<const TEntryPositions>(lines);
    return TDatensatzDynArray(FStore, lines, positions);
}

TDatensatz TDatendatei::Items(std::int32_t Index, bool ASortList) const {
    // One check serves both orders, since the two arrays hold the same entries.
    if (Index < 0 || Index >= Count()) {
        TDatensatz none;
        none.Index = 0;
        return none;
    }
    return GetList(ASortList)[Index];
}

QString ShownTitel(const QString& ATitel) {
    return TrimText(ATitel).isEmpty() ? QStringLiteral("(Kein Titel)") : ATitel;
}

QString TDatendatei::TitelCheckString() const {
    return ShownTitel(FTitel);
}

// Stern "*", title "Obst" and three entries give "*Obst (3)".
QString TDatendatei::GetItemString(const QString& Stern) const {
    return Stern + TitelCheckString() + QStringLiteral(" (") + QString::number(Count()) +
           QStringLiteral(")");
}

// Counts all lines after the title, also blank ones and repeats that are not entries, so Index is
// not an entry position.
QString TDatendatei::Line(std::int32_t Index) const {
    if (Index < 0 || Index >= LineCount())
        return {};
    std::string room;
    const std::string_view text =
        FStore->lineText(FStore->lineAt(static_cast<std::uint32_t>(Index)), room);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString TDatendatei::LinesText(std::u16string_view ABreak, bool ATrimEnds) const {
    // The bytes of all lines in one block of the right size, decoded at once: for a
    // million lines far cheaper than a string growing line by line.
    std::string breakBytes;
    // Keeps the low byte of each character, hence the rule that ABreak is ASCII.
    for (const char16_t c : ABreak)
        breakBytes += static_cast<char>(c);
    // This sum must match exactly what the second pass copies: the array is neither initialised
    // nor checked for its bounds.
    std::size_t bytes = 0;
    FStore->forEachLine([&](LineId line) { bytes += FStore->lineSize(line) + breakBytes.size(); });
    QByteArray all(static_cast<qsizetype>(bytes), Qt::Uninitialized);
    char* to = all.data();
    std::string room;
    FStore->forEachLine([&](LineId line) {
        const std::string_view text = FStore->lineText(line, room);
        to = std::copy(text.begin(), text.end(), to);
        to = std::copy(breakBytes.begin(), breakBytes.end(), to);
    });
    qsizetype b = 0, e = all.size();
    // The cast to unsigned matters: where char is signed, the bytes of "ä" would be negative and
    // be trimmed. Lines "", " a " and "" with "\n" make six bytes; b stops at 2 and e at 3, the
    // break is put at 3, and "a\n" is left.
    if (ATrimEnds) {
        // White space is ASCII: what is trimmed in the bytes is trimmed in the text.
        while (b < e && static_cast<unsigned char>(all[b]) <= 0x20)
            ++b;
        while (e > b && static_cast<unsigned char>(all[e - 1]) <= 0x20)
            --e;
        if (e > b) { // the last line's break went with the white space: put it back
            std::copy(breakBytes.begin(), breakBytes.end(), all.data() + e);
            e += static_cast<qsizetype>(breakBytes.size());
        }
    }
    return QString::fromUtf8(all.constData() + b, e - b);
}

bool TDatendatei::sameLines(const TDatendatei& other) const {
    // Copies made by Assign share the store until one of them changes, so this spares the
    // comparison of the lines.
    if (FStore == other.FStore)
        return true;
    if (LineCount() != other.LineCount())
        return false;
    // Lines are paired by their place, not by id, as ids belong to their own store. The equal line
    // counts checked above keep mine[i++] within bounds.
    std::vector<LineId> mine;
    mine.reserve(static_cast<std::size_t>(LineCount()));
    FStore->forEachLine([&](LineId line) { mine.push_back(line); });
    std::size_t i = 0;
    bool same = true;
    std::string room, otherRoom;
    other.FStore->forEachLine([&](LineId line) {
        same = same && FStore->lineText(mine[i++], room) == other.FStore->lineText(line, otherRoom);
    });
    return same;
}

// Compares title and lines exactly, case and blank lines included; file name and time play no
// part.
bool TDatendatei::Ident(const TDatendatei& Datendatei) const {
    return FTitel == Datendatei.FTitel && sameLines(Datendatei);
}

// Null brings back the default policy, so FRetry is never null when SaveFile dereferences it.
void TDatendatei::SetRetryPolicy(std::shared_ptr<const TRetryPolicy> APolicy) {
    FRetry = APolicy ? std::move(APolicy) : std::make_shared<TRetryPolicy>(TRetryPolicy::Default());
}

} // namespace Kelvaro
