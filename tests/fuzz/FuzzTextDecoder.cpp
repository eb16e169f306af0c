// The text decoder on any bytes: a text it reads holds no NUL and is valid UTF-16; that
// text, written as the program writes files, reads back as exactly the same text; and
// the line-by-line decision of the data file writer agrees with the whole-text one.
#include "FuzzCheck.h"

#include "data/TextCodec.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>

using namespace Kelvaro;

namespace {

// The text as lines ended by CR LF, the form every file is written in.
QString asLines(const QString& text, QList<QByteArray>& lines) {
    QString out;
    const QStringList split = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (qsizetype i = 0; i < split.size(); ++i) {
        if (i + 1 == split.size() && split[i].isEmpty())
            break; // a final break ends the last line
        lines << split[i].toUtf8();
        out += split[i] + QStringLiteral("\r\n");
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QString> text = DecodeText(bytes);
    if (!text)
        return 0;
    FUZZ_CHECK(!text->contains(QChar(u'\0')));
    FUZZ_CHECK(text->isValidUtf16());

    QList<QByteArray> lines;
    const QString file = asLines(*text, lines);
    const QByteArray written = EncodeTextFile(file);
    const std::optional<QString> back = DecodeText(written);
    FUZZ_CHECK(back && *back == file);

    TWindows1252Check check;
    for (const QByteArray& line : lines)
        check.AddLine(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
    if (lines.isEmpty())
        check.AddLine({}); // a file without lines still has its (empty) first line
    FUZZ_CHECK(check.ReadsBack() == !written.startsWith("\xEF\xBB\xBF"));
    return 0;
}
