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
        for (qsizetype from = ASelStart + ASelLength; from <= AText.size();) {
            const qsizetype pos = matcher.indexIn(AText, from);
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
