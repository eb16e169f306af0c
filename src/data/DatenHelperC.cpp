/*
 * Holds the text and file name helpers and the entry types built on them. An entry array keeps no
 * strings of its own: it pairs a shared line store with a list of line ids, and operator[] builds
 * a full entry on request. The reverse table, from line id to place in the list, is made at the
 * first call of Of.
 */
#include "data/DatenHelperC.h"

#include <algorithm>
#include <new>

namespace Kelvaro {

// Cuts everything up to U+0020 at both ends, control characters included, but not the no-break
// space. For blank text b reaches e, and the result is empty.
QString TrimText(const QString& S) {
    qsizetype b = 0, e = S.size();
    while (b < e && S[b].unicode() <= 0x20)
        ++b;
    while (e > b && S[e - 1].unicode() <= 0x20)
        --e;
    return (b == 0 && e == S.size()) ? S : S.mid(b, e - b);
}

namespace {

char16_t foldAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? c + 32 : c;
}

} // namespace

QString FileNamePart(const QString& APath) {
    // Without a slash lastIndexOf gives -1, so mid starts at 0 and returns the whole name.
    return APath.mid(APath.lastIndexOf(u'/') + 1);
}

// Folds only A to Z, so names differing in the case of an umlaut count as different.
bool SameFileName(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (foldAscii(a[i].unicode()) != foldAscii(b[i].unicode()))
            return false;
    return true;
}

void TDatensatz::Clear() {
    Index = -1;
    TextCaseSensitive.clear();
    TextIgnoreCase.clear();
}

bool TDatensatz::SetData(const QString& S, std::int32_t AIndex) {
    Index = AIndex;
    TextCaseSensitive = TrimText(S);
    if (TextCaseSensitive.isEmpty()) {
        TextIgnoreCase.clear();
        return false;
    }
    TextIgnoreCase = TextCaseSensitive.toLower();
    return true;
}

void TDatensatz::SetData(const TDatensatz& ADatensatz) {
    *this = ADatensatz;
}

// Lines {4, 0, 2} give the table {1, -1, 2, -1, 0}, where -1 marks a line that isn't listed. The
// table is built once, so later calls must pass the same lines. It doesn't change after that,
// which lets the span be read without the lock.
std::span<const std::int32_t> TEntryPositions::Of(std::span<const LineId> ALines) const {
    const std::lock_guard lock(FMaking);
    if (!FMade) {
        LineId limit = 0;
        for (const LineId line : ALines)
            limit = std::max(limit, line + 1);
        try {
            FPositions.assign(limit, -1);
        } catch (const std::bad_alloc&) {
            // FMade is still false here, so the next call tries again.
            return {};
        }
        for (std::size_t i = 0; i < ALines.size(); ++i)
            FPositions[ALines[i]] = static_cast<std::int32_t>(i);
        FMade = true;
    }
    return FPositions;
}

TDatensatzDynArray::TDatensatzDynArray()
    : FStore(LineStore::empty()), FLines([] {
          static const auto none = std::make_shared<const std::vector<LineId>>();
          return none;
      }()),
      FPositions(std::make_shared<const TEntryPositions>(FLines)) {}

TDatensatzDynArray::TDatensatzDynArray(std::shared_ptr<const LineStore> store,
                                       std::shared_ptr<const std::vector<LineId>> lines)
    : FStore(std::move(store)), FLines(std::move(lines)),
      FPositions(std::make_shared<const TEntryPositions>(FLines)) {}

// Takes over an existing reverse table, which must belong to the same lines, so it needn't be
// built again.
TDatensatzDynArray::TDatensatzDynArray(std::shared_ptr<const LineStore> store,
                                       std::shared_ptr<const std::vector<LineId>> lines,
                                       std::shared_ptr<const TEntryPositions> positions)
    : FStore(std::move(store)), FLines(std::move(lines)), FPositions(std::move(positions)) {}

// i isn't checked and must lie within the list.
TDatensatz TDatensatzDynArray::operator[](std::int32_t i) const {
    const LineId line = (*FLines)[static_cast<std::size_t>(i)];
    std::string room;
    const std::string_view cs = FStore->entryCs(line, room);
    const std::string_view ic = FStore->entryIc(line);
    TDatensatz d;
    // This is the line's position according to the store, not i.
    d.Index = FStore->positionOf(line);
    d.TextCaseSensitive = QString::fromUtf8(cs.data(), static_cast<qsizetype>(cs.size()));
    d.TextIgnoreCase = QString::fromUtf8(ic.data(), static_cast<qsizetype>(ic.size()));
    return d;
}

} // namespace Kelvaro
