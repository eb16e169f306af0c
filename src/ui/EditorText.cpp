#include "ui/EditorText.h"

#include "data/DatendateiC.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QFileInfo>
#include <QStringMatcher>

#include <algorithm>
#include <numeric>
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

} // namespace

QString EditorTextOf(const TDatendatei& ADatendatei) {
    QString text;
    const std::int32_t count = ADatendatei.LineCount();
    for (std::int32_t i = 0; i < count; ++i) {
        text += ADatendatei.Line(i);
        text += u'\n';
    }
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 0x20)
        ++b;
    while (e > b && text[e - 1].unicode() <= 0x20)
        --e;
    text.truncate(e);
    text.remove(0, b);
    if (!text.isEmpty())
        text += u'\n';
    return text;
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

    // Sort keys make every comparison a plain byte comparison; for many lines both cores
    // make them.
    const auto makeKeys = [&lines](std::size_t from, std::size_t to) {
        // Each thread its own collator: one is not to be shared between threads.
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(to - from);
        for (std::size_t i = from; i < to; ++i)
            // Folded first: the collator of the plain "C" locale would not ignore the case.
            keys.push_back(c.sortKey(lines[i].toString().toCaseFolded()));
        return keys;
    };
    const std::size_t half = lines.size() < 20000 ? lines.size() : lines.size() / 2;
    std::vector<QCollatorSortKey> second;
    std::thread helper;
    if (half < lines.size())
        helper = std::thread([&] { second = makeKeys(half, lines.size()); });
    std::vector<QCollatorSortKey> keys = makeKeys(0, half);
    if (helper.joinable())
        helper.join();
    keys.reserve(lines.size());
    std::move(second.begin(), second.end(), std::back_inserter(keys));

    std::vector<std::uint32_t> order(lines.size());
    std::iota(order.begin(), order.end(), 0u);
    // Stable: of lines that compare equal, the first one met stays.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return keys[a].compare(keys[b]) < 0;
    });

    QString result;
    qsizetype size = 0;
    for (const QStringView line : lines)
        size += line.size() + 1;
    result.reserve(size);
    const QCollatorSortKey* last = nullptr;
    for (const std::uint32_t i : order) {
        if (last && last->compare(keys[i]) == 0)
            continue;
        last = &keys[i];
        result += lines[i];
        result += u'\n';
    }
    return result;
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
