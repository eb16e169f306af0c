#include "data/DatenHelperC.h"

namespace Kelvaro {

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
    return APath.mid(APath.lastIndexOf(u'/') + 1);
}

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

TDatensatzDynArray::TDatensatzDynArray()
    : FStore(LineStore::empty()), FLines([] {
          static const auto none = std::make_shared<const std::vector<LineId>>();
          return none;
      }()) {}

TDatensatzDynArray::TDatensatzDynArray(std::shared_ptr<const LineStore> store,
                                       std::shared_ptr<const std::vector<LineId>> lines)
    : FStore(std::move(store)), FLines(std::move(lines)) {}

TDatensatz TDatensatzDynArray::operator[](std::int32_t i) const {
    const LineId line = (*FLines)[static_cast<std::size_t>(i)];
    const std::string_view cs = FStore->entryCs(line);
    const std::string_view ic = FStore->entryIc(line);
    TDatensatz d;
    d.Index = FStore->positionOf(line);
    d.TextCaseSensitive = QString::fromUtf8(cs.data(), static_cast<qsizetype>(cs.size()));
    d.TextIgnoreCase = QString::fromUtf8(ic.data(), static_cast<qsizetype>(ic.size()));
    return d;
}

} // namespace Kelvaro
