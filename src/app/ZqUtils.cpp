#include "app/ZqUtils.h"

#include <algorithm>

namespace Kelvaro {

bool CaptionMatches(const QString& ACaption, const QString& AText) {
    // A window caption is read into a buffer of 261 characters; what lies beyond
    // never takes part in the comparison.
    const QString caption = ACaption.left(260);
    if (caption.isEmpty() || AText.isEmpty())
        return false;
    const qsizetype first = caption.indexOf(AText);
    return first >= 0 && first == caption.size() - AText.size();
}

QString StripAmpersands(const QString& AText) {
    QString text = AText;
    text.remove(u'&');
    return text;
}

QString WithSlash(QString APath) {
    if (!APath.isEmpty() && !APath.endsWith(u'/'))
        APath += u'/';
    return APath;
}

QString ReverseText(const QString& AText) {
    QString text = AText;
    std::reverse(text.begin(), text.end());
    return text;
}

} // namespace Kelvaro
