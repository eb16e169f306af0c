#pragma once

#include <QByteArrayView>
#include <QString>

namespace Kelvaro {

// Plain text of an RTF document: one line per paragraph, lines separated by "\n".
// Never throws; malformed input gives the best text it can.
//
// Formatting, tables of fonts, colours and styles, pictures, headers, footers, footnotes,
// comments, field instructions and list numbering are dropped. Characters escaped as
// \'hh are decoded in the document's code page (\ansicpg, or a font's \fcharset/\cpg);
// \uN with its \ucN fallback is honoured. A paragraph ends with "\n", so a document
// ending in \par ends in "\n"; a last paragraph without \par ends without one.
// Table cells are separated by tabs and every table row becomes one line.
// The result never holds control characters other than tab and line feed: DEL and the
// C0 and C1 controls are dropped, and a line or paragraph separator (U+2028, U+2029)
// ends the line.
// Runs in time linear in the input and without recursion, whatever the nesting.
QString RtfToPlainText(QByteArrayView rtf);

} // namespace Kelvaro
