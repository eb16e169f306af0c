#include "ui/EditorText.h"

#include "data/DatendateiC.h"
#include "data/TextCodec.h"
#include "ui/CollationKeys.h"

#include <QFileInfo>
#include <QLocale>
#include <QStringMatcher>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Kelvaro {
namespace {

bool IsWordChar(QChar c) {
    return c.isLetterOrNumber();
}

bool IsWholeWord(QStringView AText, qsizetype APos, qsizetype ALength) {
    return (APos == 0 || !IsWordChar(AText[APos - 1])) &&
           (APos + ALength >= AText.size() || !IsWordChar(AText[APos + ALength]));
}

// Finds a text with letter case ignored as QString does it (each UTF-16 unit folded): the
// code units that fold to the first one's folding are looked for in blocks of sixteen,
// which the compiler turns into vector compares, and each candidate is compared in full.
class TFoldedFinder {
public:
    // An inactive finder (letter case counts) is never usable.
    TFoldedFinder(QStringView AFind, bool AActive) : FFind(AFind) {
        if (!AActive)
            return;
        const char16_t first = QChar(AFind[0]).toCaseFolded().unicode();
        for (char32_t u = 0; u <= 0xFFFF; ++u) {
            if (QChar(static_cast<char16_t>(u)).toCaseFolded().unicode() != first)
                continue;
            if (FCount == MaxVariants) {
                FCount = 0; // more than this looks for: the caller searches the plain way
                return;
            }
            FVariants[FCount++] = static_cast<char16_t>(u);
        }
        for (int i = FCount; i < MaxVariants; ++i)
            FVariants[i] = FVariants[0];
    }

    bool Usable() const { return FCount > 0; }

    // The first match from AFrom on, -1 when there is none.
    qsizetype IndexIn(QStringView AText, qsizetype AFrom) const {
        const char16_t* p = AText.utf16();
        const qsizetype n = AText.size();
        const qsizetype last = n - FFind.size(); // the last start a match can have
        qsizetype i = AFrom;
        while (i <= last) {
            if (i + 16 <= n) {
                bool any = false;
                for (int k = 0; k < 16; ++k)
                    any |= isFirst(p[i + k]);
                if (!any) {
                    i += 16;
                    continue;
                }
            }
            const qsizetype end = std::min(i + 16, last + 1);
            for (; i < end; ++i)
                if (isFirst(p[i]) && matchesAt(p, i))
                    return i;
        }
        return -1;
    }

private:
    static constexpr int MaxVariants = 4;

    bool isFirst(char16_t c) const {
        return (c == FVariants[0]) | (c == FVariants[1]) | (c == FVariants[2]) |
               (c == FVariants[3]);
    }
    bool matchesAt(const char16_t* p, qsizetype at) const {
        for (qsizetype j = 1; j < FFind.size(); ++j)
            if (QChar(p[at + j]).toCaseFolded() != QChar(FFind[j]).toCaseFolded())
                return false;
        return true;
    }

    QStringView FFind;
    char16_t FVariants[MaxVariants] = {};
    int FCount = 0;
};

// Calls AFn with every line of AText until it returns false.
template <class Fn> void ForEachLine(QStringView AText, Fn AFn) {
    qsizetype from = 0;
    while (from < AText.size()) {
        qsizetype end = AText.indexOf(u'\n', from);
        if (end < 0)
            end = AText.size();
        if (!AFn(AText.mid(from, end - from)))
            return;
        from = end + 1;
    }
}

// The first of two halves of ACount items: all of them when there are few, for which a
// second thread would cost more than it saves.
std::size_t FirstHalf(std::size_t ACount) {
    return ACount < 20000 ? ACount : ACount / 2;
}

// Calls AWork(0, from, to) for the first half of ACount items here and at the same time
// AWork(1, from, to) for the second half on another thread. An exception of either comes
// out here.
template <class Fn> void InTwoHalves(std::size_t ACount, Fn AWork) {
    const std::size_t half = FirstHalf(ACount);
    std::exception_ptr failed;
    {
        std::jthread helper;
        if (half < ACount)
            helper = std::jthread([&] {
                try {
                    AWork(1, half, ACount);
                } catch (...) {
                    failed = std::current_exception();
                }
            });
        AWork(0, std::size_t{0}, half);
    }
    if (failed)
        std::rethrow_exception(failed);
}

// Folds the letter case of lines as QString::toCaseFolded() folds it, the first 256
// characters by a table.
class TCaseFolder {
public:
    TCaseFolder() {
        for (char32_t c = 0; c < FTable.size(); ++c)
            FTable[c] = static_cast<char16_t>(QChar::toCaseFolded(c));
    }

    QStringView Fold(QStringView ALine) {
        FBuffer.resize(static_cast<std::size_t>(ALine.size()));
        for (qsizetype i = 0; i < ALine.size(); ++i) {
            const char16_t c = ALine[i].unicode();
            if (c >= FTable.size()) {
                FOther = ALine.toString().toCaseFolded();
                return FOther;
            }
            FBuffer[static_cast<std::size_t>(i)] = FTable[c];
        }
        return FBuffer;
    }

private:
    std::array<char16_t, 256> FTable;
    std::u16string FBuffer;
    QString FOther; // a line with other characters
};

// Makes the sort keys that QCollator makes for a locale with letter case ignored, from
// case folded lines: the system collation's keys in a real language, the UTF-8 text in the plain
// "C" locale. A key ends with its only zero byte; keys compare as strcmp compares them.
class TSortKeyMaker {
public:
    explicit TSortKeyMaker(const QLocale& ALocale) : FPlainC(ALocale.language() == QLocale::C) {
        if (!FPlainC)
            FCollator.emplace(ALocale);
    }

    // Appends the key of ALine to AKeys.
    void Append(QStringView ALine, std::vector<char>& AKeys) {
        const QStringView folded = FFolder.Fold(ALine);
        if (FPlainC)
            AppendUtf8(folded, AKeys);
        else
            FCollator->Append(folded, AKeys);
        AKeys.push_back('\0');
    }

private:
    // Up to the text's first zero character, where strcmp ends.
    static void AppendUtf8(QStringView AText, std::vector<char>& AKeys) {
        const std::size_t start = AKeys.size();
        AKeys.resize(start + 2 * static_cast<std::size_t>(AText.size()));
        char* out = AKeys.data() + start;
        for (const QChar qc : AText) {
            const char16_t c = qc.unicode();
            if (c == 0)
                break;
            if (c < 0x800) {
                out += EncodeUtf8(c, out);
            } else { // three bytes or surrogates: as Qt converts them
                AKeys.resize(start);
                const QByteArray utf8 = AText.toUtf8();
                AKeys.insert(AKeys.end(), utf8.cbegin(),
                             std::find(utf8.cbegin(), utf8.cend(), '\0'));
                return;
            }
        }
        AKeys.resize(static_cast<std::size_t>(out - AKeys.data()));
    }

    bool FPlainC;
    std::optional<TCollationKeys> FCollator; // in a real language
    TCaseFolder FFolder;
};

// A line for sorting: its key, and first the key's first eight bytes as one number. Lines
// order by key, then by their place in the text.
struct TKeyedLine {
    std::uint64_t Prefix; // big-endian, zeros after the key's end: compares as the bytes
    const char* Key;
    std::uint32_t Line;
};

// True when the keys ended within the prefix, or else when their rests are equal.
bool SameKey(const TKeyedLine& A, const TKeyedLine& B) {
    return A.Prefix == B.Prefix &&
           ((A.Prefix & 0xFF) == 0 || std::strcmp(A.Key + 8, B.Key + 8) == 0);
}

bool operator<(const TKeyedLine& A, const TKeyedLine& B) {
    if (A.Prefix != B.Prefix)
        return A.Prefix < B.Prefix;
    if ((A.Prefix & 0xFF) != 0) {
        const int rest = std::strcmp(A.Key + 8, B.Key + 8);
        if (rest != 0)
            return rest < 0;
    }
    return A.Line < B.Line;
}

std::uint64_t PrefixOf(const char* AKey) {
    std::uint64_t prefix = 0;
    bool ended = false;
    for (int i = 0; i < 8; ++i) {
        const auto byte = ended ? 0u : static_cast<unsigned char>(AKey[i]);
        ended = byte == 0;
        prefix = prefix << 8 | byte;
    }
    return prefix;
}

// The lines of one thread's share, sorted, with the keys they point into.
struct TSortedShare {
    std::vector<char> Keys; // one after the other, each ended by its zero byte
    std::vector<TKeyedLine> Order;
};

// Sorts the lines AFrom to ATo (not included) into AShare.
void SortShare(const QLocale& ALocale, const std::vector<QStringView>& ALines, std::size_t AFrom,
               std::size_t ATo, TSortedShare& AShare) {
    // Each thread its own collator: one is not to be shared between threads.
    TSortKeyMaker maker(ALocale);
    std::size_t chars = 0;
    for (std::size_t i = AFrom; i < ATo; ++i)
        chars += static_cast<std::size_t>(ALines[i].size());
    AShare.Keys.reserve(chars * 3 / 2 + (ATo - AFrom) * 4);
    std::vector<std::size_t> starts;
    starts.reserve(ATo - AFrom);
    for (std::size_t i = AFrom; i < ATo; ++i) {
        starts.push_back(AShare.Keys.size());
        maker.Append(ALines[i], AShare.Keys);
    }
    AShare.Order.reserve(ATo - AFrom);
    for (std::size_t i = AFrom; i < ATo; ++i) {
        const char* key = AShare.Keys.data() + starts[i - AFrom];
        AShare.Order.push_back({PrefixOf(key), key, static_cast<std::uint32_t>(i)});
    }
    std::sort(AShare.Order.begin(), AShare.Order.end());
}

// The lines of the sorted shares in order, of lines with equal keys the first one only.
std::vector<std::uint32_t> MergedWithoutDuplicates(const TSortedShare& A, const TSortedShare& B) {
    std::vector<std::uint32_t> kept;
    kept.reserve(A.Order.size() + B.Order.size());
    auto a = A.Order.begin(), b = B.Order.begin();
    const TKeyedLine* last = nullptr;
    while (a != A.Order.end() || b != B.Order.end()) {
        const bool fromA = b == B.Order.end() || (a != A.Order.end() && *a < *b);
        const TKeyedLine& next = fromA ? *a++ : *b++;
        if (!last || !SameKey(*last, next))
            kept.push_back(next.Line);
        last = &next;
    }
    return kept;
}

// The lines AKept, each ended by a line break; for many lines both cores copy.
QString JoinedLines(const std::vector<QStringView>& ALines,
                    const std::vector<std::uint32_t>& AKept) {
    const auto sizeOf = [&](std::size_t from, std::size_t to) {
        qsizetype size = 0;
        for (std::size_t k = from; k < to; ++k)
            size += ALines[AKept[k]].size() + 1;
        return size;
    };
    const auto copy = [&](std::size_t from, std::size_t to, QChar* out) {
        for (std::size_t k = from; k < to; ++k) {
            const QStringView line = ALines[AKept[k]];
            out = std::copy(line.begin(), line.end(), out);
            *out++ = u'\n';
        }
    };
    const qsizetype firstSize = sizeOf(0, FirstHalf(AKept.size()));
    QString result(firstSize + sizeOf(FirstHalf(AKept.size()), AKept.size()), Qt::Uninitialized);
    QChar* const out = result.data();
    InTwoHalves(AKept.size(), [&](int APart, std::size_t AFrom, std::size_t ATo) {
        copy(AFrom, ATo, out + (APart == 0 ? 0 : firstSize));
    });
    return result;
}

} // namespace

QString EditorTextOf(const TDatendatei& ADatendatei) {
    return ADatendatei.LinesText(u"\n", true);
}

qsizetype EditorLineCount(QStringView AText) {
    qsizetype count = AText.count(u'\n');
    if (!AText.isEmpty() && !AText.endsWith(u'\n'))
        ++count;
    return count;
}

bool SameLines(QStringView AText, const TDatendatei& ADatendatei) {
    if (EditorLineCount(AText) != ADatendatei.LineCount())
        return false;
    bool same = true;
    std::int32_t i = 0;
    ForEachLine(AText, [&](QStringView line) {
        same = line == ADatendatei.Line(i++);
        return same;
    });
    return same;
}

QString TranslateFindText(const QString& AText) {
    if (!AText.contains(u'^'))
        return AText;
    QString t = AText;
    t.replace(QStringLiteral("^^"), QStringLiteral("^^ "));
    t.replace(QStringLiteral("^a"), QStringLiteral("\n"), Qt::CaseInsensitive);
    t.replace(QStringLiteral("^b"), QStringLiteral("\f"), Qt::CaseInsensitive);
    t.replace(QStringLiteral("^t"), QStringLiteral("\t"), Qt::CaseInsensitive);
    for (int n = 255; n >= 1; --n)
        t.replace(u'^' + QString::number(n), QString(QChar(n)));
    t.replace(QStringLiteral("^^ "), QStringLiteral("^"));
    return t;
}

qsizetype FindInText(QStringView AText, QStringView AFind, qsizetype ASelStart,
                     qsizetype ASelLength, const TFindOptions& AOptions) {
    if (AFind.isEmpty())
        return -1;
    const Qt::CaseSensitivity cs = AOptions.MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const qsizetype length = AFind.size();
    if (AOptions.Down) {
        const QStringMatcher matcher(AFind, cs);
        const TFoldedFinder folded(AFind, !AOptions.MatchCase);
        for (qsizetype from = ASelStart + ASelLength; from <= AText.size();) {
            const qsizetype pos =
                folded.Usable() ? folded.IndexIn(AText, from) : matcher.indexIn(AText, from);
            if (pos < 0 || !AOptions.WholeWord || IsWholeWord(AText, pos, length))
                return pos;
            from = pos + 1;
        }
        return -1;
    }
    for (qsizetype from = ASelStart - length; from >= 0;) {
        const qsizetype pos = AText.lastIndexOf(AFind, from, cs);
        if (pos < 0 || !AOptions.WholeWord || IsWholeWord(AText, pos, length))
            return pos;
        from = pos - 1;
    }
    return -1;
}

QString SortAndRemoveDuplicates(QStringView AText) {
    std::vector<QStringView> lines;
    lines.reserve(static_cast<std::size_t>(AText.count(u'\n')) + 1);
    ForEachLine(AText, [&](QStringView line) {
        qsizetype b = 0, e = line.size();
        while (b < e && line[b].unicode() <= 0x20)
            ++b;
        while (e > b && line[e - 1].unicode() <= 0x20)
            --e;
        if (e > b)
            lines.push_back(line.mid(b, e - b));
        return true;
    });

    // For many lines both cores make the keys and sort, each one half; the sorted halves
    // are then merged.
    const QLocale locale;
    TSortedShare shares[2];
    InTwoHalves(lines.size(), [&](int APart, std::size_t AFrom, std::size_t ATo) {
        SortShare(locale, lines, AFrom, ATo, shares[APart]);
    });
    return JoinedLines(lines, MergedWithoutDuplicates(shares[0], shares[1]));
}

QString NextNewFilename(const QString& ADatenPath) {
    for (int k = 1;; ++k) {
        const QString name =
            ADatenPath + QStringLiteral("Datei%1.txt").arg(k, 3, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(name))
            return name;
    }
}

} // namespace Kelvaro
