/*
 * Prepares text for an HTML page: escaped() walks the UTF-16 text once and judges each full
 * character by allowedInPage(), and pathLink() encodes a path for use in an address.
 */
#include "htmltext.h"

#include <QByteArray>
#include <QUrl>

namespace htmltext {

namespace {

bool allowedInPage(char32_t c)
{
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\f' || c == '\r';
    if (c >= 0x7F && c <= 0x9F)
        return false;
    if (c >= 0xFDD0 && c <= 0xFDEF)
        return false;
    // The last two code points of every plane are noncharacters: 0x1FFFE and 0x1FFFF both give
    // 0xFFFE under this mask.
    return (c & 0xFFFE) != 0xFFFE;
}

} // namespace

QString escaped(const QString &text)
{
    QString result;
    result.reserve(text.size() + text.size() / 8);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A pair is judged as one code point; its halves alone would be refused as surrogates.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, text.at(i + 1));
            if (allowedInPage(code))
                result.append(c).append(text.at(i + 1));
            else
                result.append(QChar::ReplacementCharacter);
            // Steps over the low half, which the next round would otherwise replace as unpaired.
            ++i;
            continue;
        }
        if (c.isSurrogate()) {
            result.append(QChar::ReplacementCharacter);
            continue;
        }
        switch (c.unicode()) {
        case '&':
            result.append(QLatin1String("&amp;"));
            break;
        case '<':
            result.append(QLatin1String("&lt;"));
            break;
        case '>':
            result.append(QLatin1String("&gt;"));
            break;
        case '"':
            result.append(QLatin1String("&quot;"));
            break;
        case '\'':
            result.append(QLatin1String("&#39;"));
            break;
        default:
            result.append(allowedInPage(c.unicode()) ? c : QChar(QChar::ReplacementCharacter));
        }
    }
    return result;
}

QString pathLink(const QString &relativePath)
{
    // Percent-encoded output is plain ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(relativePath, QByteArrayLiteral("/")));
}

} // namespace htmltext
