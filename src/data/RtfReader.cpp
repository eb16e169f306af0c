/*
 * Turns the bytes of an RTF document into plain text in one forward pass, entered through
 * RtfToPlainText. RtfParser::run takes the next byte and treats it as a group brace, a control
 * sequence or text. A stack of group states decides whether text counts, which font is current and
 * how many fallback characters follow a Unicode escape. The font table, read on the way, links
 * font numbers to code pages, which turn bytes of 0x80 and up into UTF-16. Three things are held
 * back until what follows is known: UTF-8 bytes, a high surrogate and a line break.
 */
#include "data/RtfReader.h"

#include <QByteArray>
#include <QChar>
#include <QHash>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string_view>
#include <vector>

namespace Kelvaro {

namespace {

// ---------------------------------------------------------------------------------------
// Code pages

constexpr int kUtf8CodePage = 65001;
// In force until the document names another code page, and set again by \ansi or by an \ansicpg of
// zero or less. Its table also serves code pages that have none of their own.
constexpr int kDefaultCodePage = 1252;

// The upper halves (bytes 0x80..0xFF) of the single-byte code pages RTF writers use; the
// lower halves are ASCII. Qt 6.4 has no converter for them. Generated from the mapping
// tables of the code pages; bytes a code page leaves undefined give U+FFFD.
struct CodePageTable {
    // The index into upper is the byte less 0x80. Byte 0xE4 reads entry 100, which is 0x00E4 in
    // the table for 1252 and 0x0434 in the one for 1251, so the same byte gives a different letter
    // under another font.
    int codePage;
    char16_t upper[128];
};

// clang-format off
constexpr CodePageTable kCodePageTables[] = {
    {1250, {
        0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021,
        0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
        0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
        0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
        0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
        0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
        0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
        0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
        0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
        0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
        0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
        0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
        0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
        0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
        0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
    }},
    {1251, {
        0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
        0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
        0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
        0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
        0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
        0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
        0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
        0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
        0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
        0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
        0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
        0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
        0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
        0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
        0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    }},
    {1252, {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
        0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
        0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
        0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
        0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
        0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
        0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
        0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
        0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
        0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
        0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
        0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
        0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
        0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
    }},
    {1253, {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0xFFFD, 0x2030, 0xFFFD, 0x2039, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
        0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0xFFFD, 0x2122, 0xFFFD, 0x203A, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
        0x00A0, 0x0385, 0x0386, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
        0x00A8, 0x00A9, 0xFFFD, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x2015,
        0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x0384, 0x00B5, 0x00B6, 0x00B7,
        0x0388, 0x0389, 0x038A, 0x00BB, 0x038C, 0x00BD, 0x038E, 0x038F,
        0x0390, 0x0391, 0x0392, 0x0393, 0x0394, 0x0395, 0x0396, 0x0397,
        0x0398, 0x0399, 0x039A, 0x039B, 0x039C, 0x039D, 0x039E, 0x039F,
        0x03A0, 0x03A1, 0xFFFD, 0x03A3, 0x03A4, 0x03A5, 0x03A6, 0x03A7,
        0x03A8, 0x03A9, 0x03AA, 0x03AB, 0x03AC, 0x03AD, 0x03AE, 0x03AF,
        0x03B0, 0x03B1, 0x03B2, 0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7,
        0x03B8, 0x03B9, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BE, 0x03BF,
        0x03C0, 0x03C1, 0x03C2, 0x03C3, 0x03C4, 0x03C5, 0x03C6, 0x03C7,
        0x03C8, 0x03C9, 0x03CA, 0x03CB, 0x03CC, 0x03CD, 0x03CE, 0xFFFD,
    }},
    {1254, {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0xFFFD, 0xFFFD,
        0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0xFFFD, 0x0178,
        0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
        0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
        0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
        0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
        0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
        0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
        0x011E, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
        0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0130, 0x015E, 0x00DF,
        0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
        0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
        0x011F, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
        0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0131, 0x015F, 0x00FF,
    }},
    {1255, {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0xFFFD, 0x2039, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
        0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0xFFFD, 0x203A, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
        0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x20AA, 0x00A5, 0x00A6, 0x00A7,
        0x00A8, 0x00A9, 0x00D7, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
        0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
        0x00B8, 0x00B9, 0x00F7, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
        0x05B0, 0x05B1, 0x05B2, 0x05B3, 0x05B4, 0x05B5, 0x05B6, 0x05B7,
        0x05B8, 0x05B9, 0xFFFD, 0x05BB, 0x05BC, 0x05BD, 0x05BE, 0x05BF,
        0x05C0, 0x05C1, 0x05C2, 0x05C3, 0x05F0, 0x05F1, 0x05F2, 0x05F3,
        0x05F4, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
        0x05D0, 0x05D1, 0x05D2, 0x05D3, 0x05D4, 0x05D5, 0x05D6, 0x05D7,
        0x05D8, 0x05D9, 0x05DA, 0x05DB, 0x05DC, 0x05DD, 0x05DE, 0x05DF,
        0x05E0, 0x05E1, 0x05E2, 0x05E3, 0x05E4, 0x05E5, 0x05E6, 0x05E7,
        0x05E8, 0x05E9, 0x05EA, 0xFFFD, 0xFFFD, 0x200E, 0x200F, 0xFFFD,
    }},
    {1256, {
        0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0679, 0x2039, 0x0152, 0x0686, 0x0698, 0x0688,
        0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x06A9, 0x2122, 0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA,
        0x00A0, 0x060C, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
        0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
        0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
        0x00B8, 0x00B9, 0x061B, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x061F,
        0x06C1, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627,
        0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F,
        0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x00D7,
        0x0637, 0x0638, 0x0639, 0x063A, 0x0640, 0x0641, 0x0642, 0x0643,
        0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7,
        0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0649, 0x064A, 0x00EE, 0x00EF,
        0x064B, 0x064C, 0x064D, 0x064E, 0x00F4, 0x064F, 0x0650, 0x00F7,
        0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2,
    }},
    {1257, {
        0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021,
        0xFFFD, 0x2030, 0xFFFD, 0x2039, 0xFFFD, 0x00A8, 0x02C7, 0x00B8,
        0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0xFFFD, 0x2122, 0xFFFD, 0x203A, 0xFFFD, 0x00AF, 0x02DB, 0xFFFD,
        0x00A0, 0xFFFD, 0x00A2, 0x00A3, 0x00A4, 0xFFFD, 0x00A6, 0x00A7,
        0x00D8, 0x00A9, 0x0156, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00C6,
        0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
        0x00F8, 0x00B9, 0x0157, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00E6,
        0x0104, 0x012E, 0x0100, 0x0106, 0x00C4, 0x00C5, 0x0118, 0x0112,
        0x010C, 0x00C9, 0x0179, 0x0116, 0x0122, 0x0136, 0x012A, 0x013B,
        0x0160, 0x0143, 0x0145, 0x00D3, 0x014C, 0x00D5, 0x00D6, 0x00D7,
        0x0172, 0x0141, 0x015A, 0x016A, 0x00DC, 0x017B, 0x017D, 0x00DF,
        0x0105, 0x012F, 0x0101, 0x0107, 0x00E4, 0x00E5, 0x0119, 0x0113,
        0x010D, 0x00E9, 0x017A, 0x0117, 0x0123, 0x0137, 0x012B, 0x013C,
        0x0161, 0x0144, 0x0146, 0x00F3, 0x014D, 0x00F5, 0x00F6, 0x00F7,
        0x0173, 0x0142, 0x015B, 0x016B, 0x00FC, 0x017C, 0x017E, 0x02D9,
    }},
    {1258, {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0xFFFD, 0x2039, 0x0152, 0xFFFD, 0xFFFD, 0xFFFD,
        0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0xFFFD, 0x203A, 0x0153, 0xFFFD, 0xFFFD, 0x0178,
        0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
        0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
        0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
        0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
        0x00C0, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
        0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x0300, 0x00CD, 0x00CE, 0x00CF,
        0x0110, 0x00D1, 0x0309, 0x00D3, 0x00D4, 0x01A0, 0x00D6, 0x00D7,
        0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x01AF, 0x0303, 0x00DF,
        0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
        0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0301, 0x00ED, 0x00EE, 0x00EF,
        0x0111, 0x00F1, 0x0323, 0x00F3, 0x00F4, 0x01A1, 0x00F6, 0x00F7,
        0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x01B0, 0x20AB, 0x00FF,
    }},
    {437, {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
        0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
        0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
        0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
        0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
        0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
        0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
        0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
        0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
        0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
        0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
        0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
        0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
        0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
        0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
        0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
    }},
    {850, {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
        0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
        0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
        0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,
        0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
        0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
        0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
        0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,
        0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
        0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
        0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,
        0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
        0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
        0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
        0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
        0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
    }},
    {852, {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,
        0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,
        0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,
        0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,
        0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,
        0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,
        0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,
        0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,
        0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,
        0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
        0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,
        0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,
        0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,
        0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,
        0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,
        0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
    }},
    {866, {
        0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
        0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
        0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
        0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
        0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
        0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
        0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
        0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
        0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
        0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
        0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
        0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
        0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
        0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
        0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
        0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
    }},
    {874, {
        0x20AC, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0x2026, 0xFFFD, 0xFFFD,
        0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
        0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
        0x00A0, 0x0E01, 0x0E02, 0x0E03, 0x0E04, 0x0E05, 0x0E06, 0x0E07,
        0x0E08, 0x0E09, 0x0E0A, 0x0E0B, 0x0E0C, 0x0E0D, 0x0E0E, 0x0E0F,
        0x0E10, 0x0E11, 0x0E12, 0x0E13, 0x0E14, 0x0E15, 0x0E16, 0x0E17,
        0x0E18, 0x0E19, 0x0E1A, 0x0E1B, 0x0E1C, 0x0E1D, 0x0E1E, 0x0E1F,
        0x0E20, 0x0E21, 0x0E22, 0x0E23, 0x0E24, 0x0E25, 0x0E26, 0x0E27,
        0x0E28, 0x0E29, 0x0E2A, 0x0E2B, 0x0E2C, 0x0E2D, 0x0E2E, 0x0E2F,
        0x0E30, 0x0E31, 0x0E32, 0x0E33, 0x0E34, 0x0E35, 0x0E36, 0x0E37,
        0x0E38, 0x0E39, 0x0E3A, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0x0E3F,
        0x0E40, 0x0E41, 0x0E42, 0x0E43, 0x0E44, 0x0E45, 0x0E46, 0x0E47,
        0x0E48, 0x0E49, 0x0E4A, 0x0E4B, 0x0E4C, 0x0E4D, 0x0E4E, 0x0E4F,
        0x0E50, 0x0E51, 0x0E52, 0x0E53, 0x0E54, 0x0E55, 0x0E56, 0x0E57,
        0x0E58, 0x0E59, 0x0E5A, 0x0E5B, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
    }},
    {10000, {
        0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
        0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
        0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
        0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
        0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
        0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
        0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
        0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
        0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
        0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
        0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
        0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
        0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
        0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
        0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
        0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
    }},
};
// clang-format on

constexpr std::size_t kIndexOf1252 = 2;
// upperHalfOf falls back to this index without a search, so a table put in front of 1252 must move
// the index too; otherwise the build stops here.
static_assert(kCodePageTables[kIndexOf1252].codePage == kDefaultCodePage);

// Searches the tables in order and returns the 128 entries for bytes 0x80 to 0xFF. The result is
// never null and points into constant data, so RtfParser can keep it in FCachedTable. UTF-8 does
// not get here, because byteChar collects those bytes before it asks for a table.
const char16_t* upperHalfOf(int codePage) {
    for (const CodePageTable& table : kCodePageTables) {
        if (table.codePage == codePage)
            return table.upper;
    }
    // Multi-byte Far East code pages and unknown numbers: Windows-1252 keeps at least
    // the Latin text readable.
    return kCodePageTables[kIndexOf1252].upper;
}

// The code pages of the font charsets (\fcharset). Charsets missing here (default,
// symbol, unknown) stand for the document's code page. The ANSI charset is Windows-1252
// whatever \ansicpg says: Windows writers on a Cyrillic system mark their Cyrillic fonts
// with 204 and write German text in a charset-0 font in 1252. The OEM charset (255) is
// taken as 850, the OEM code page of the German systems our files come from.
struct CharsetCodePage {
    // The number after \fcharset. No number occurs twice in the list, so its order does not
    // matter.
    int charset;
    // May be a number without a table: 932, 949, 1361, 936 and 950 are not in kCodePageTables, so
    // bytes in those fonts are read through the table for 1252.
    int codePage;
};

constexpr CharsetCodePage kCharsetCodePages[] = {
    {0, 1252},   {77, 10000}, {128, 932},  {129, 949},  {130, 1361}, {134, 936},
    {136, 950},  {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256},
    {186, 1257}, {204, 1251}, {222, 874},  {238, 1250}, {254, 437},  {255, 850},
};

// 0: the document's code page.
int codePageOfCharset(int charset) {
    // A linear search is enough, as it runs once for a \fcharset in the font table and not for the
    // characters of the text.
    for (const CharsetCodePage& c : kCharsetCodePages) {
        if (c.charset == charset)
            return c.codePage;
    }
    // The 0 is stored with the font as it is. currentCodePage passes over it when a byte is
    // decoded, so an \ansicpg read later still takes effect for this font.
    return 0;
}

// ---------------------------------------------------------------------------------------
// Control words

enum class Kw : std::uint8_t {
    // Acts on the group it stands in: the rest of that group, nested groups included, is dropped,
    // and text resumes after its closing brace.
    SkipDest,  // a destination whose text is not part of the document's text
    FontTable, // \fonttbl: skipped, but the fonts' code pages are read
    Char,      // a control word that stands for one character
    Par,       // end of paragraph
    SoftBreak, // section, page or column break: ends a non-empty line
    Cell,      // end of a table cell
    Row,       // end of a table row
    Unicode,   // \uN
    Uc,        // \ucN
    Bin,       // \binN
    // \ansicpgN sets the document's code page.
    AnsiCpg,
    // The four words from here on ignore any number and set the document's code page to 1252,
    // 10000, 437 and 850 in turn. Among these and \ansicpg the last one read wins, so
    // \ansi\ansicpg1250 results in 1250.
    Ansi,
    Mac,
    Pc,
    Pca,
    Font,     // \fN
    Deff,     // \deffN
    FCharset, // \fcharsetN in the font table
    Cpg,      // \cpgN in the font table
    Plain,    // \plain resets the font to the default font
};

// One row of the table below: a control word without its backslash and number, what to do on it,
// and for Kw::Char the UTF-16 unit it stands for. For the other kinds ch stays 0 and is not read.
struct Keyword {
    std::string_view name;
    Kw kind;
    char16_t ch = 0;
};

// Sorted by name (byte order) for the binary search. Control words missing here are
// formatting and are ignored; text in unknown destinations is kept, as RTF readers do,
// unless the destination is marked with \*.
constexpr Keyword kKeywords[] = {
    {"aftncn", Kw::SkipDest},
    {"aftnsep", Kw::SkipDest},
    {"aftnsepc", Kw::SkipDest},
    {"annotation", Kw::SkipDest},
    {"ansi", Kw::Ansi},
    {"ansicpg", Kw::AnsiCpg},
    {"atnauthor", Kw::SkipDest},
    {"atndate", Kw::SkipDest},
    {"atnicn", Kw::SkipDest},
    {"atnid", Kw::SkipDest},
    {"atnparent", Kw::SkipDest},
    {"atnref", Kw::SkipDest},
    {"atntime", Kw::SkipDest},
    {"atrfend", Kw::SkipDest},
    {"atrfstart", Kw::SkipDest},
    {"author", Kw::SkipDest},
    {"bin", Kw::Bin},
    {"bkmkend", Kw::SkipDest},
    {"bkmkstart", Kw::SkipDest},
    {"blipuid", Kw::SkipDest},
    {"bullet", Kw::Char, 0x2022},
    {"buptim", Kw::SkipDest},
    {"category", Kw::SkipDest},
    {"cell", Kw::Cell},
    {"colorschememapping", Kw::SkipDest},
    {"colortbl", Kw::SkipDest},
    {"column", Kw::SoftBreak},
    {"comment", Kw::SkipDest},
    {"company", Kw::SkipDest},
    {"cpg", Kw::Cpg},
    {"creatim", Kw::SkipDest},
    {"datafield", Kw::SkipDest},
    {"datastore", Kw::SkipDest},
    {"defchp", Kw::SkipDest},
    {"deff", Kw::Deff},
    {"defpap", Kw::SkipDest},
    {"do", Kw::SkipDest},
    {"doccomm", Kw::SkipDest},
    {"docvar", Kw::SkipDest},
    {"dptxbxtext", Kw::SkipDest},
    {"ebcend", Kw::SkipDest},
    {"ebcstart", Kw::SkipDest},
    {"emdash", Kw::Char, 0x2014},
    {"emspace", Kw::Char, 0x2003},
    {"endash", Kw::Char, 0x2013},
    {"enspace", Kw::Char, 0x2002},
    {"f", Kw::Font},
    {"factoidname", Kw::SkipDest},
    {"falt", Kw::SkipDest},
    {"fchars", Kw::SkipDest},
    {"fcharset", Kw::FCharset},
    {"ffdeftext", Kw::SkipDest},
    {"ffentrymcr", Kw::SkipDest},
    {"ffexitmcr", Kw::SkipDest},
    {"ffformat", Kw::SkipDest},
    {"ffhelptext", Kw::SkipDest},
    {"ffl", Kw::SkipDest},
    {"ffname", Kw::SkipDest},
    {"ffstattext", Kw::SkipDest},
    {"file", Kw::SkipDest},
    {"filetbl", Kw::SkipDest},
    {"fldinst", Kw::SkipDest},
    {"fldtype", Kw::SkipDest},
    {"fname", Kw::SkipDest},
    {"fontemb", Kw::SkipDest},
    {"fontfile", Kw::SkipDest},
    {"fonttbl", Kw::FontTable},
    {"footer", Kw::SkipDest},
    {"footerf", Kw::SkipDest},
    {"footerl", Kw::SkipDest},
    {"footerr", Kw::SkipDest},
    {"footnote", Kw::SkipDest},
    {"formfield", Kw::SkipDest},
    {"ftncn", Kw::SkipDest},
    {"ftnsep", Kw::SkipDest},
    {"ftnsepc", Kw::SkipDest},
    {"g", Kw::SkipDest},
    {"generator", Kw::SkipDest},
    {"gridtbl", Kw::SkipDest},
    {"header", Kw::SkipDest},
    {"headerf", Kw::SkipDest},
    {"headerl", Kw::SkipDest},
    {"headerr", Kw::SkipDest},
    {"hl", Kw::SkipDest},
    {"hlfr", Kw::SkipDest},
    {"hlinkbase", Kw::SkipDest},
    {"hlloc", Kw::SkipDest},
    {"hlsrc", Kw::SkipDest},
    {"hsv", Kw::SkipDest},
    {"htmltag", Kw::SkipDest},
    {"info", Kw::SkipDest},
    {"keycode", Kw::SkipDest},
    {"keywords", Kw::SkipDest},
    {"latentstyles", Kw::SkipDest},
    {"lchars", Kw::SkipDest},
    {"ldblquote", Kw::Char, 0x201C},
    {"levelnumbers", Kw::SkipDest},
    {"leveltext", Kw::SkipDest},
    {"lfolevel", Kw::SkipDest},
    {"line", Kw::Char, u' '},
    {"linkval", Kw::SkipDest},
    {"list", Kw::SkipDest},
    {"listlevel", Kw::SkipDest},
    {"listname", Kw::SkipDest},
    {"listoverride", Kw::SkipDest},
    {"listoverridetable", Kw::SkipDest},
    {"listpicture", Kw::SkipDest},
    {"liststylename", Kw::SkipDest},
    {"listtable", Kw::SkipDest},
    {"listtext", Kw::SkipDest},
    {"lquote", Kw::Char, 0x2018},
    {"lsdlockedexcept", Kw::SkipDest},
    {"ltrmark", Kw::Char, 0x200E},
    {"mac", Kw::Mac},
    {"mailmerge", Kw::SkipDest},
    {"manager", Kw::SkipDest},
    {"mmathPict", Kw::SkipDest},
    {"nestcell", Kw::Cell},
    {"nestrow", Kw::Row},
    {"nesttableprops", Kw::SkipDest},
    {"nextfile", Kw::SkipDest},
    {"nonesttables", Kw::SkipDest},
    {"nonshppict", Kw::SkipDest},
    {"objalias", Kw::SkipDest},
    {"objclass", Kw::SkipDest},
    {"objdata", Kw::SkipDest},
    {"object", Kw::SkipDest},
    {"objname", Kw::SkipDest},
    {"objsect", Kw::SkipDest},
    {"objtime", Kw::SkipDest},
    {"oldcprops", Kw::SkipDest},
    {"oldpprops", Kw::SkipDest},
    {"oldsprops", Kw::SkipDest},
    {"oldtprops", Kw::SkipDest},
    {"operator", Kw::SkipDest},
    {"page", Kw::SoftBreak},
    {"panose", Kw::SkipDest},
    {"par", Kw::Par},
    {"password", Kw::SkipDest},
    {"passwordhash", Kw::SkipDest},
    {"pc", Kw::Pc},
    {"pca", Kw::Pca},
    {"pgdsctbl", Kw::SkipDest},
    {"pgp", Kw::SkipDest},
    {"pgptbl", Kw::SkipDest},
    {"picprop", Kw::SkipDest},
    {"pict", Kw::SkipDest},
    {"plain", Kw::Plain},
    {"pn", Kw::SkipDest},
    {"pnseclvl", Kw::SkipDest},
    {"pntext", Kw::SkipDest},
    {"pntxta", Kw::SkipDest},
    {"pntxtb", Kw::SkipDest},
    {"printim", Kw::SkipDest},
    {"private", Kw::SkipDest},
    {"propname", Kw::SkipDest},
    {"protend", Kw::SkipDest},
    {"protstart", Kw::SkipDest},
    {"protusertbl", Kw::SkipDest},
    {"pxe", Kw::SkipDest},
    {"qmspace", Kw::Char, 0x2005},
    {"rdblquote", Kw::Char, 0x201D},
    {"revtbl", Kw::SkipDest},
    {"revtim", Kw::SkipDest},
    {"row", Kw::Row},
    {"rquote", Kw::Char, 0x2019},
    {"rsidtbl", Kw::SkipDest},
    {"rtlmark", Kw::Char, 0x200F},
    {"rxe", Kw::SkipDest},
    {"sect", Kw::SoftBreak},
    {"shp", Kw::SkipDest},
    {"shpgrp", Kw::SkipDest},
    {"shpinst", Kw::SkipDest},
    {"shppict", Kw::SkipDest},
    {"shprslt", Kw::SkipDest},
    {"shptxt", Kw::SkipDest},
    {"sn", Kw::SkipDest},
    {"sp", Kw::SkipDest},
    {"staticval", Kw::SkipDest},
    {"stylesheet", Kw::SkipDest},
    {"subject", Kw::SkipDest},
    {"sv", Kw::SkipDest},
    {"svb", Kw::SkipDest},
    {"tab", Kw::Char, u'\t'},
    {"tc", Kw::SkipDest},
    {"tcn", Kw::SkipDest},
    {"template", Kw::SkipDest},
    {"themedata", Kw::SkipDest},
    {"title", Kw::SkipDest},
    {"txe", Kw::SkipDest},
    {"u", Kw::Unicode},
    {"uc", Kw::Uc},
    {"userprops", Kw::SkipDest},
    {"wgrffmtfilter", Kw::SkipDest},
    {"windowcaption", Kw::SkipDest},
    {"writereservation", Kw::SkipDest},
    {"writereservhash", Kw::SkipDest},
    {"xe", Kw::SkipDest},
    {"xform", Kw::SkipDest},
    {"xmlattrname", Kw::SkipDest},
    {"xmlattrvalue", Kw::SkipDest},
    {"xmlclose", Kw::SkipDest},
    {"xmlname", Kw::SkipDest},
    {"xmlnstbl", Kw::SkipDest},
    {"xmlopen", Kw::SkipDest},
    {"zwbo", Kw::Char, 0x200B},
    {"zwj", Kw::Char, 0x200D},
    {"zwnbo", Kw::Char, 0x2060},
    {"zwnj", Kw::Char, 0x200C},
};

// The binary search in findKeyword would silently miss words in an unsorted table, so a word in
// the wrong place stops the build. The comparison goes by bytes, where capitals come before small
// letters. Equal names would pass this check.
static_assert(std::is_sorted(std::begin(kKeywords), std::end(kKeywords),
                             [](const Keyword& a, const Keyword& b) { return a.name < b.name; }));

// Finds the first entry not less than name and accepts it only on an exact match. For fs the
// search stops at ftncn, which differs, so the result is null and the caller ignores the word as
// formatting. Capitals and small letters are distinct.
const Keyword* findKeyword(std::string_view name) {
    const auto it =
        std::lower_bound(std::begin(kKeywords), std::end(kKeywords), name,
                         [](const Keyword& k, std::string_view n) { return k.name < n; });
    return it != std::end(kKeywords) && it->name == name ? it : nullptr;
}

// ---------------------------------------------------------------------------------------
// Parser

// RTF limits a parameter to 10 digits (a signed 32-bit value); further digits of a
// hostile number are read and dropped, so the value always fits into 64 bits.
constexpr int kMaxParamDigits = 10;

// The group stack is run-length encoded: an opened group copies its parent's state, so
// nested groups that change nothing share one entry. Deep nesting that changes state in
// every group costs one entry per group up to this bound; beyond it, changes go into the
// shared entry (the enclosing groups then see them too) instead of growing the stack.
constexpr std::size_t kMaxStackEntries = 1 << 16;

// A hostile font table cannot make the font map grow beyond this.
constexpr qsizetype kMaxFonts = 1 << 14;

// What happens to the content of the current group. Text is written out; Skip drops everything;
// FontTable drops the font names but acts on the words that describe fonts. setDest is nowhere
// called with Text, so a group returns to Text only by closing.
enum class Dest : std::uint8_t { Text, Skip, FontTable };

// What a group restores when it ends.
struct GroupState {
    // Nested groups inherit it, so everything inside a skipped group is skipped too.
    Dest dest = Dest::Text;
    // Only 16 bits wide, so keyword limits the number to 0..65535 before storing it.
    std::uint16_t uc = 1;   // fallback characters after \uN
    // Any negative number counts as unset, since currentCodePage tests for zero or more.
    std::int32_t font = -1; // -1: the document's default font
    bool operator==(const GroupState&) const = default;
};

// After three opening braces without a change the stack holds one entry with a count of 4, one of
// them for the level outside all groups. If \f1 follows, mutableTop turns this into an entry of 3
// and a new one of 1 with font 1.
struct StackEntry {
    GroupState state;
    qsizetype count; // how many nested groups have this state
};

// What the font table says about one font. With both numbers at 0 the font is treated like one
// that is not listed.
struct FontCodePage {
    int charsetCodePage = 0; // 0: the document's code page
    int cpg = 0;             // an explicit \cpg overrides the charset
};

// An ASCII test that does not depend on the locale. The name of a control word consists of these
// letters alone, so a digit, a minus sign or a space ends it.
bool isLetter(uchar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(uchar c) {
    return c >= '0' && c <= '9';
}
// Accepts both cases, so \'E4 and \'e4 mean the same byte. The result is 0 to 15, or -1 for
// anything else, on which hexEscape stops.
int hexValue(uchar c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
// Narrows a parameter by limiting it and not by cutting off its upper bits: 9999999999 becomes
// 2147483647 and cannot turn into the number of some unrelated font or code page.
int toInt(qint64 v) {
    return int(
        std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Reads one document, once: run moves FPos from start to end and collects the result in FOut.
// asciiRun appends whole stretches of text, other characters pass through emitChar, and paragraph
// and row write line ends directly. A method that appends to FOut itself has to flush what is held
// first, or earlier characters would land after later ones.
class RtfParser {
public:
    // Keeps only a view, so the caller's bytes must outlive the parser. The first stack entry
    // stands for the level outside all groups. closeGroup leaves it in place, which keeps top
    // valid even when there are too many closing braces.
    explicit RtfParser(QByteArrayView rtf) : FIn(rtf) { FStack.push_back({GroupState{}, 1}); }

    // The byte is already consumed when its handler runs; asciiRun and controlSequence rely on
    // FPos being one past it. An input that ends inside open groups is no error: the text read so
    // far is returned.
    QString run() {
        const qsizetype n = FIn.size();
        while (FPos < n) {
            const uchar c = at(FPos++);
            switch (c) {
            case '{':
                openGroup();
                break;
            case '}':
                closeGroup();
                break;
            case '\\':
                controlSequence();
                break;
            default:
                if (c >= 0x20 && c < 0x7F && inText() && FUcSkip == 0)
                    asciiRun();
                else
                    textByte(c);
                break;
            }
        }
        // Without this a UTF-8 character or a lone high surrogate at the very end would be lost. A
        // line break still pending after it stays unwritten, as no text follows.
        flushPending();
        return FOut;
    }

private:
    uchar at(qsizetype i) const { return uchar(FIn[i]); }
    const GroupState& top() const { return FStack.back().state; }
    // Bytes, escapes and symbols outside Text are neither written nor counted against FUcSkip.
    bool inText() const { return top().dest == Dest::Text; }

    // The current group's state, split off from the enclosing groups it was shared with.
    GroupState& mutableTop() {
        // Changes to the group state have to come through here. Writing straight into a shared
        // entry would alter the enclosing groups as well, and closeGroup could not bring their
        // state back.
        StackEntry& e = FStack.back();
        if (e.count > 1 && FStack.size() < kMaxStackEntries) {
            // One group leaves the shared entry and gets its own: a count of 3 becomes 2, plus a
            // new entry of 1.
            --e.count;
            const GroupState copy = e.state;
            FStack.push_back({copy, 1});
        }
        // Asks for the last entry again, since push_back may have moved the entries and e would
        // then refer to freed memory.
        return FStack.back().state;
    }

    // Compares first, as mutableTop would split off an entry even for a value that is already set.
    // Inside a skipped group, further \* marks in nested groups therefore add nothing to the
    // stack.
    void setDest(Dest dest) {
        if (top().dest != dest)
            mutableTop().dest = dest;
    }

    // Held UTF-8 bytes are written first, so a sequence does not continue across a brace. The
    // group itself costs only a higher count, since it starts with its parent's state.
    void openGroup() {
        flushBytes();
        FUcSkip = 0; // fallback text never spans a group boundary
        ++FStack.back().count;
    }

    void closeGroup() {
        flushBytes();
        FUcSkip = 0;
        StackEntry& e = FStack.back();
        if (e.count > 1)
            --e.count;
        else if (FStack.size() > 1)
            FStack.pop_back();
        // else: a '}' without its '{' is ignored
    }

    // Plain ASCII text, the bulk of most documents, appended in one piece. Starts at the
    // byte before FPos.
    void asciiRun() {
        const qsizetype n = FIn.size();
        const qsizetype start = FPos - 1;
        while (FPos < n) {
            const uchar c = at(FPos);
            // Stops at whatever needs a closer look: control bytes, 0x7F and up, and the three
            // characters with a meaning in RTF. That byte stays unread, so run handles it next.
            if (c < 0x20 || c >= 0x7F || c == '\\' || c == '{' || c == '}')
                break;
            ++FPos;
        }
        // Held bytes and a held surrogate come before this run in the document, so they go out
        // first. If that writes something, put has already written the pending line break, and the
        // test below finds it done.
        flushPending();
        if (FBreakPending) {
            FOut += u'\n';
            FBreakPending = false;
        }
        // Appends straight from the input, which needs no code page because the run is pure ASCII.
        FOut += QLatin1StringView(FIn.data() + start, FPos - start);
    }

    // Takes the bytes that asciiRun does not: fallback text, tabs, 0x7F and up, and the content of
    // skipped groups. The order of the tests matters: a line break in the source must not count as
    // a fallback character.
    void textByte(uchar c) {
        // Line breaks in the source only wrap long lines; other control bytes (NUL
        // padding, garbage) are no text.
        if (c < 0x20 && c != '\t')
            return;
        if (!inText())
            return;
        if (FUcSkip > 0) {
            --FUcSkip;
            return;
        }
        byteChar(c);
    }

    // A byte of text (raw or \'hh) in the current font's code page.
    void byteChar(uchar b) {
        // ASCII needs neither table nor font. Any UTF-8 bytes still held are written by emitChar
        // before this character.
        if (b < 0x80) {
            emitChar(b);
            return;
        }
        const int cp = currentCodePage();
        // A UTF-8 character may be spread over several \'hh escapes. With 65001 in force, \'c3\'a4
        // collects 0xC3 and 0xA4, which flushBytes turns into U+00E4. Decoded one at a time, each
        // byte would be invalid.
        if (cp == kUtf8CodePage) {
            FPendingUtf8.append(char(b)); // decoded once the sequence is complete
            return;
        }
        // The tables are searched again only when the code page changes. The code pages that get
        // here are above 0, so the initial -1 matches none of them and the first lookup fills
        // FCachedTable.
        if (cp != FCachedCodePage) {
            FCachedCodePage = cp;
            FCachedTable = upperHalfOf(cp);
        }
        emitChar(FCachedTable[b - 0x80]);
    }

    // Tries the \cpg of the font, then its charset, then the document's code page. With \deff1 and
    // font 1 listed with charset 204, text without any \f is read as 1251. A font missing from the
    // table is read in the document's code page.
    int currentCodePage() const {
        const int font = top().font >= 0 ? top().font : FDefaultFont;
        const auto it = FFonts.constFind(font);
        if (it != FFonts.constEnd()) {
            if (it->cpg != 0)
                return it->cpg;
            if (it->charsetCodePage != 0)
                return it->charsetCodePage;
        }
        return FDocCodePage;
    }

    // FPos stands just after the backslash. A letter starts a control word; anything else is a
    // symbol of one character, of which only \' has digits after it.
    void controlSequence() {
        const qsizetype n = FIn.size();
        if (FPos >= n)
            return; // a lone backslash at the end
        const uchar c = at(FPos);
        if (isLetter(c)) {
            controlWord();
            return;
        }
        ++FPos;
        // Handled before flushBytes, so that escapes in a row can build up one UTF-8 character.
        // The other symbols end the sequence.
        if (c == '\'') {
            hexEscape();
            return;
        }
        flushBytes();
        switch (c) {
        // The destination word after it is then ignored whether the table knows it or not, because
        // keyword returns early in a skipped group.
        case '*':
            setDest(Dest::Skip); // an optional destination: we know none worth reading
            break;
        // With a backslash before CR LF, the CR makes the paragraph and the LF goes to textByte,
        // which drops it, so there is one line end and not two.
        case '\r':
        case '\n':
            if (inText()) // a backslash before a line break is a \par
                paragraph();
            break;
        // This is the non-breaking space and the next case the non-breaking hyphen. Both keep
        // their own Unicode characters and are not replaced by a plain space or hyphen.
        case '~':
            symbolChar(0x00A0);
            break;
        case '_':
            symbolChar(0x2011);
            break;
        case '-':
            symbolChar(0); // an optional hyphen: invisible, but a fallback character
            break;
        // An escaped backslash or brace is text. As it is consumed here, it does not reach the
        // switch in run, where it would open or close a group.
        case '\\':
        case '{':
        case '}':
            symbolChar(c);
            break;
        default:
            break; // index and formula symbols, garbage
        }
    }

    // The digits are consumed in skipped groups too. \'e4 gives 14 * 16 + 4 = 228. A broken escape
    // loses only the digits it has: in \'4z the 4 is gone and z is read as text.
    void hexEscape() {
        const qsizetype n = FIn.size();
        int value = 0;
        int digits = 0;
        while (digits < 2 && FPos < n) {
            const int h = hexValue(at(FPos));
            if (h < 0)
                break;
            value = value * 16 + h;
            ++digits;
            ++FPos;
        }
        if (digits < 2 || !inText())
            return; // a broken escape gives nothing
        if (FUcSkip > 0) {
            --FUcSkip;
            return;
        }
        byteChar(uchar(value));
    }

    // Splits a control word into name, number and one delimiting space and leaves FPos on the
    // first byte after them. \fs24 Text gives the name fs and the number 24, with FPos on the T.
    void controlWord() {
        const qsizetype n = FIn.size();
        const qsizetype start = FPos;
        while (FPos < n && isLetter(at(FPos)))
            ++FPos;
        const std::string_view name(FIn.data() + start, std::size_t(FPos - start));

        bool hasParam = false;
        bool negative = false;
        qint64 param = 0;
        // A minus sign belongs to the word only if a digit follows; in \par-x it is text. At the
        // very end of the input it is taken as well, so that the word counts as cut off.
        if (FPos < n && at(FPos) == '-' && (FPos + 1 == n || isDigit(at(FPos + 1)))) {
            negative = true;
            ++FPos;
        }
        int digits = 0;
        while (FPos < n && isDigit(at(FPos))) {
            if (digits < kMaxParamDigits) {
                param = param * 10 + (at(FPos) - '0');
                ++digits;
            }
            hasParam = true;
            ++FPos;
        }
        if (FPos >= n)
            return; // cut off by the end of a truncated file: name or number may be incomplete
        if (negative)
            param = -param;
        if (at(FPos) == ' ')
            ++FPos; // the delimiting space belongs to the control word

        // Held bytes belong before whatever the word writes, such as the line end of \par. A word
        // missing from the table ends a UTF-8 sequence as well.
        flushBytes();
        if (const Keyword* kw = findKeyword(name))
            keyword(*kw, hasParam, param);
    }

    void keyword(const Keyword& kw, bool hasParam, qint64 param) {
        // Comes before the test for skipped groups, since binary data may hold any byte. If the
        // data of a skipped picture were read as RTF, a 0x7D in it would close the group early and
        // the rest could turn up as text.
        if (kw.kind == Kw::Bin) {
            skipBinary(hasParam ? param : 0);
            return;
        }
        switch (top().dest) {
        case Dest::Skip:
            return;
        case Dest::FontTable:
            fontTableKeyword(kw, hasParam, param);
            return;
        case Dest::Text:
            break;
        }

        switch (kw.kind) {
        case Kw::SkipDest:
            setDest(Dest::Skip);
            break;
        case Kw::FontTable:
            setDest(Dest::FontTable);
            break;
        case Kw::Char:
            symbolChar(kw.ch);
            break;
        case Kw::Par:
            paragraph();
            break;
        case Kw::SoftBreak:
            softBreak();
            break;
        // Written even if fallback characters are outstanding, because the end of a cell is
        // structure and no replacement for a character. The tab goes through emitChar, so a
        // pending line break is written before it.
        case Kw::Cell:
            FUcSkip = 0;
            emitChar(u'\t');
            break;
        case Kw::Row:
            row();
            break;
        case Kw::Unicode:
            if (hasParam)
                unicodeChar(param);
            break;
        case Kw::Uc:
            if (hasParam) {
                const auto uc = std::uint16_t(std::clamp<qint64>(param, 0, 0xFFFF));
                if (top().uc != uc)
                    mutableTop().uc = uc;
            }
            break;
        // Affects bytes read from here on in fonts without a code page of their own. Text already
        // written is not converted again.
        case Kw::AnsiCpg:
            if (hasParam)
                FDocCodePage = param > 0 ? toInt(param) : kDefaultCodePage;
            break;
        case Kw::Ansi:
            FDocCodePage = kDefaultCodePage;
            break;
        case Kw::Mac:
            FDocCodePage = 10000;
            break;
        case Kw::Pc:
            FDocCodePage = 437;
            break;
        case Kw::Pca:
            FDocCodePage = 850;
            break;
        // Without a number the word is ignored here, while in the font table it deselects the font
        // being described.
        case Kw::Font:
            if (hasParam)
                setFont(toInt(param));
            break;
        case Kw::Plain:
            setFont(-1);
            break;
        // Applies to the whole document and not to the group. Only the number is kept and looked
        // up when a byte needs it, so \deff may come before the font table.
        case Kw::Deff:
            if (hasParam)
                FDefaultFont = toInt(param);
            break;
        // The first two have a meaning only in the font table, and \bin has been dealt with at the
        // top of this method.
        case Kw::FCharset:
        case Kw::Cpg:
        case Kw::Bin:
            break;
        }
    }

    // Fills FFonts from entries such as {\f1\fcharset204 Name;}. Here \f1 selects font 1,
    // \fcharset204 stores 1251 for it, and the name is dropped because the group is not in Text.
    // The \f has to come first, as the other words apply to the font selected last.
    void fontTableKeyword(const Keyword& kw, bool hasParam, qint64 param) {
        switch (kw.kind) {
        case Kw::SkipDest:
            setDest(Dest::Skip); // alternative names, embedded fonts, panose
            break;
        // Without a number no font is selected, so the words after it do not change the font
        // described before.
        case Kw::Font:
            FTableFont = hasParam ? toInt(param) : -1;
            break;
        case Kw::FCharset:
            if (hasParam)
                if (FontCodePage* f = tableFont())
                    f->charsetCodePage = codePageOfCharset(toInt(param));
            break;
        // Zero and negative numbers are left out, because a cpg of 0 means that none was given.
        case Kw::Cpg:
            if (hasParam && param > 0)
                if (FontCodePage* f = tableFont())
                    f->cpg = toInt(param);
            break;
        default:
            break;
        }
    }

    // Finds or creates the entry of the selected font. Null if no font is selected or if a new one
    // would exceed kMaxFonts; fonts already entered can still be changed then. The pointer may
    // become invalid with the next insertion into FFonts, so callers use it at once and do not
    // keep it.
    FontCodePage* tableFont() {
        if (FTableFont < 0)
            return nullptr;
        auto it = FFonts.find(FTableFont);
        if (it == FFonts.end()) {
            if (FFonts.size() >= kMaxFonts)
                return nullptr;
            it = FFonts.insert(FTableFont, FontCodePage{});
        }
        return &it.value();
    }

    // Compares first for the same reason as setDest: a \f0 repeated in nested groups then costs no
    // stack entries.
    void setFont(int font) {
        if (top().font != font)
            mutableTop().font = font;
    }

    // FPos is on the first data byte, as controlWord has already taken the delimiting space. The
    // count is limited to what is left: with 500 announced and 20 bytes remaining, those 20 are
    // skipped and run ends. A negative count skips nothing.
    void skipBinary(qint64 count) {
        const qint64 available = FIn.size() - FPos;
        count = std::clamp<qint64>(count, 0, available);
        FPos += count;
        // Binary data in a fallback counts as one fallback character.
        if (count > 0 && inText() && FUcSkip > 0)
            --FUcSkip;
    }

    void unicodeChar(qint64 value) {
        // Values above 32767 are written as negative numbers.
        if (value < 0)
            value += 65536;
        // Numbers that do not fit one unit even after the correction, such as 70000 or -70000,
        // show as U+FFFD.
        emitChar(value >= 0 && value <= 0xFFFF ? char16_t(value) : char16_t(0xFFFD));
        FUcSkip = top().uc; // the fallback for readers without Unicode follows
    }

    // A character written as a control word or symbol: it counts as one fallback
    // character after \uN.
    void symbolChar(char16_t c) {
        if (!inText())
            return;
        if (FUcSkip > 0) {
            --FUcSkip;
            return;
        }
        if (c != 0)
            emitChar(c);
    }

    // Ends the line whether it holds text or not, so two in a row leave an empty line. A pending
    // soft break is cancelled, as this line end takes its place: a\page\par b gives two lines with
    // no empty one between them.
    void paragraph() {
        FUcSkip = 0;
        flushPending();
        FBreakPending = false;
        FOut += u'\n';
    }

    // Section, page and column breaks end the current line, but a break next to a \par
    // (writers put them either side) must not produce an empty line: the line break is
    // written only when more text follows on the same line.
    void softBreak() {
        FUcSkip = 0;
        flushPending();
        // Tested after flushPending, or held characters of this line would be overlooked. At the
        // start of the output and right after a line end nothing is noted, so a\par\page b also
        // gives just two lines.
        if (!FOut.isEmpty() && FOut.back() != u'\n')
            FBreakPending = true;
    }

    // Cells are separated by tabs; a row is one line.
    void row() {
        FUcSkip = 0;
        flushPending();
        // A tab was written after each cell, so the last one is surplus: two cells a and b give a,
        // tab, b, tab, and the final tab goes. Only one is removed, so an empty last cell still
        // shows by the tab before it.
        if (FOut.endsWith(u'\t'))
            FOut.chop(1);
        FBreakPending = false;
        FOut += u'\n';
    }

    // The filter for characters outside ASCII runs. It writes held UTF-8 bytes first, then deals
    // with line separators, control characters and surrogates, and passes the rest to put.
    void emitChar(char16_t c) {
        flushBytes();
        // A line or paragraph separator ends the line, as it does in the document.
        if (c == 0x2028 || c == 0x2029) {
            // A held high surrogate belongs to the line that ends here, so its U+FFFD goes out
            // before the line end.
            flushSurrogate();
            FBreakPending = false;
            FOut += u'\n';
            return;
        }
        // Control characters (C0 but the tab, DEL, C1) would end the line early or, as
        // NUL, make the text unreadable for its callers; they are no text.
        if ((c < 0x20 && c != u'\t') || (c >= 0x7F && c <= 0x9F))
            return;
        if (QChar::isHighSurrogate(c)) {
            // If another high surrogate is still waiting, it has lost its partner and is written
            // as U+FFFD before the new one takes its place.
            flushSurrogate();
            FHighSurrogate = c; // joined with a following \uN of the low half
            return;
        }
        if (QChar::isLowSurrogate(c)) {
            // Both halves are written together, so FOut does not get one without the other. A low
            // half on its own becomes U+FFFD.
            if (FHighSurrogate != 0) {
                put(FHighSurrogate);
                FHighSurrogate = 0;
                put(c);
            } else {
                put(0xFFFD);
            }
            return;
        }
        // An ordinary character after a high surrogate shows that the low half is not coming.
        flushSurrogate();
        put(c);
    }

    // Writes a pending line break only now that text follows it, and clears the flag so that later
    // characters stay on the new line.
    void put(char16_t c) {
        if (FBreakPending) {
            FOut += u'\n';
            FBreakPending = false;
        }
        FOut += QChar(c);
    }

    // A high surrogate without its low half is no character.
    void flushSurrogate() {
        if (FHighSurrogate != 0) {
            FHighSurrogate = 0;
            put(0xFFFD);
        }
    }

    // Bytes of a UTF-8 document collected so far; invalid sequences give U+FFFD.
    void flushBytes() {
        if (FPendingUtf8.isEmpty())
            return;
        const QString decoded = QString::fromUtf8(FPendingUtf8);
        // Cleared before the loop, because emitChar calls flushBytes again. With the bytes still
        // there, the two would call each other without end.
        FPendingUtf8.clear();
        // Decoded text takes the same way as other characters, so line separators, control
        // characters and surrogate pairs in it are treated alike.
        for (const QChar ch : decoded)
            emitChar(ch.unicode());
    }

    // A held surrogate is older than held bytes, as emitChar empties the bytes before it keeps a
    // surrogate. The second call deals with a surrogate that no decoded character has settled.
    void flushPending() {
        flushBytes();
        flushSurrogate();
    }

    QByteArrayView FIn;
    // The next unread byte. No method moves it backwards, so the input is read once.
    qsizetype FPos = 0;
    QString FOut;
    // Not empty at any time; the last entry belongs to the current group.
    std::vector<StackEntry> FStack;
    int FUcSkip = 0; // fallback characters still to skip
    // A section, page or column break that waits for text; put and asciiRun turn it into a line
    // end.
    bool FBreakPending = false;
    // 0 when none is waiting, which cannot be confused with a surrogate.
    char16_t FHighSurrogate = 0;
    // Filled only while the current code page is UTF-8.
    QByteArray FPendingUtf8;
    // Not part of GroupState, so a change made inside a group outlasts it.
    int FDocCodePage = kDefaultCodePage;
    int FDefaultFont = 0;
    int FTableFont = -1; // the font being described in the font table
    // Keyed by the number in \fN. Holds only fonts for which a charset or code page was read.
    QHash<int, FontCodePage> FFonts;
    int FCachedCodePage = -1; // no code page looked up yet
    // Belongs to FCachedCodePage and is read only after byteChar has set both.
    const char16_t* FCachedTable = nullptr;
};

} // namespace

// Builds a parser for this one call, so nothing carries over from one document to the next. The
// word rtf that opens a document is not in the keyword table and is passed over like formatting.
// The result holds its own text and does not refer to the input.
QString RtfToPlainText(QByteArrayView rtf) {
    try {
        return RtfParser(rtf).run();
    } catch (...) {
        // Only allocation can fail; a document too large for memory has no text.
        return QString();
    }
}

} // namespace Kelvaro
