/*
 * Joins randomly drawn pieces and trims the ends; the generator comes from the caller, so the same
 * seed gives the same text again.
 */
#include "RandomText.h"

#include <array>

QString RandomText(QRandomGenerator& rng, int maxPieces) {
    static const std::array<const char*, 16> pieces = {
        "\xC3\xBF\xC3\xBE",         // ÿþ
        "\xC3\xBE\xC3\xBF",         // þÿ
        "\xC3\xAF\xC2\xBB\xC2\xBF", // ï»¿
        "{\\rtf1 ",
        "{\\r",
        "\xC3\x83\xC2\xA4",     // Ã¤
        "\xC3\x83\xE2\x80\x93", // Ã–
        "\xC3\xA2\xE2\x82\xAC", // â€
        "\xC3\xA4",             // ä
        "\xE2\x82\xAC",         // €
        "\xC5\x81",             // Ł, not in Windows-1252
        "a",
        "Z",
        " ",
        "\t",
        "\xC3\x9F", // ß
    };
    QString text;
    // The upper bound is exclusive: a maxPieces of 3 gives one to three pieces, and it must be at
    // least 1.
    const int n = static_cast<int>(rng.bounded(1, maxPieces + 1));
    for (int i = 0; i < n; ++i)
        text += QString::fromUtf8(pieces[rng.bounded(static_cast<quint32>(pieces.size()))]);
    // Blanks only inside: the readers trim the ends.
    while (!text.isEmpty() && text.front().unicode() <= 0x20)
        text.remove(0, 1);
    while (!text.isEmpty() && text.back().unicode() <= 0x20)
        text.chop(1);
    // Draws of nothing but blanks and tabs are trimmed away completely.
    return text.isEmpty() ? QStringLiteral("x") : text;
}
