// What the archive page must guarantee for any texts at all: a text taken
// from a file, a file name or a folder reaches the page only as escaped text,
// in an element's content or a quoted attribute value, and never changes
// what the page is made of.
#include "properties.h"

#include "fuzzinput.h"
#include "indexpage.h"
#include "measurement.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>

using indexpage::Page;
using indexpage::Row;

namespace fuzzproperties {

namespace {

// ---------------------------------------------------------------------------
// The page's tokens, read much as a browser's tokenizer reads them: text, tags
// with their attributes, the raw text of script and style, the escapable raw
// text of title and textarea, comments and the doctype.

struct Attribute
{
    QString name;
    QString value;          ///< as it stands in the source
    QChar quote;            ///< '"' or '\'', null when unquoted or without a value
};

struct Token
{
    enum Kind { Text, StartTag, EndTag, RawText, Comment, Doctype, CutShort };
    Kind kind = Text;
    QString name;           ///< a tag's name in lower case
    QString source;         ///< text, raw text, comment or doctype as it stands
    QVector<Attribute> attributes;
    bool selfClosing = false;
};

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\f')
           || c == QLatin1Char('\r');
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

class Tokenizer
{
public:
    explicit Tokenizer(const QString &page) : page_(page) {}

    QVector<Token> tokens()
    {
        while (at_ < page_.size()) {
            if (page_.at(at_) != QLatin1Char('<') || !markup())
                text_ += page_.at(at_++);
        }
        flushText();
        return tokens_;
    }

private:
    QChar peek(int ahead = 0) const
    {
        return at_ + ahead < page_.size() ? page_.at(at_ + ahead) : QChar();
    }

    void flushText()
    {
        if (!text_.isEmpty()) {
            Token token;
            token.source = text_;
            tokens_.append(token);
            text_.clear();
        }
    }

    void add(Token token)
    {
        flushText();
        tokens_.append(token);
    }

    /// Everything up to `end` (or to the end of the page) as one token.
    void until(const QString &end, Token::Kind kind, int from)
    {
        const int stop = page_.indexOf(end, from);
        Token token;
        token.kind = kind;
        token.source = page_.mid(from, stop < 0 ? -1 : stop - from);
        at_ = stop < 0 ? page_.size() : stop + end.size();
        add(token);
    }

    /// Reads the markup that starts at a '<'; false when the '<' is text.
    bool markup()
    {
        const QChar next = peek(1);
        if (isAsciiLetter(next)) {
            ++at_;
            startTag();
            return true;
        }
        if (next == QLatin1Char('/')) {
            if (isAsciiLetter(peek(2))) {
                at_ += 2;
                endTag();
            } else if (peek(2) == QLatin1Char('>')) {
                at_ += 3;
            } else {
                until(QStringLiteral(">"), Token::Comment, at_ + 2);
            }
            return true;
        }
        if (next == QLatin1Char('!')) {
            if (page_.mid(at_, 4) == QLatin1String("<!--"))
                until(QStringLiteral("-->"), Token::Comment, at_ + 4);
            else if (page_.mid(at_ + 2, 7).compare(QLatin1String("doctype"), Qt::CaseInsensitive) == 0)
                until(QStringLiteral(">"), Token::Doctype, at_ + 2);
            else
                until(QStringLiteral(">"), Token::Comment, at_ + 2);
            return true;
        }
        if (next == QLatin1Char('?')) {
            until(QStringLiteral(">"), Token::Comment, at_ + 1);
            return true;
        }
        return false;
    }

    QString name(bool attribute)
    {
        QString result;
        // An attribute's name may begin with '=', which then is part of it.
        if (attribute && peek() == QLatin1Char('='))
            result += page_.at(at_++);
        while (at_ < page_.size()) {
            const QChar c = peek();
            if (isSpace(c) || c == QLatin1Char('/') || c == QLatin1Char('>') || (attribute && c == QLatin1Char('=')))
                break;
            result += c.toLower();
            ++at_;
        }
        return result;
    }

    void skipSpaces()
    {
        while (at_ < page_.size() && isSpace(peek()))
            ++at_;
    }

    /// The attributes and the end of a tag; false when the page ends inside it.
    bool attributes(Token *token)
    {
        for (;;) {
            skipSpaces();
            if (at_ >= page_.size())
                return false;
            if (peek() == QLatin1Char('>')) {
                ++at_;
                return true;
            }
            if (peek() == QLatin1Char('/')) {
                ++at_;
                if (peek() == QLatin1Char('>')) {
                    ++at_;
                    token->selfClosing = true;
                    return true;
                }
                continue;
            }
            Attribute attribute;
            attribute.name = name(true);
            skipSpaces();
            if (peek() == QLatin1Char('=')) {
                ++at_;
                skipSpaces();
                const QChar quote = peek();
                if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
                    const int close = page_.indexOf(quote, at_ + 1);
                    if (close < 0)
                        return false;
                    attribute.quote = quote;
                    attribute.value = page_.mid(at_ + 1, close - at_ - 1);
                    at_ = close + 1;
                } else {
                    while (at_ < page_.size() && !isSpace(peek()) && peek() != QLatin1Char('>'))
                        attribute.value += page_.at(at_++);
                }
            }
            token->attributes.append(attribute);
        }
    }

    void startTag()
    {
        Token token;
        token.kind = Token::StartTag;
        token.name = name(false);
        if (!attributes(&token)) {
            Token cut;
            cut.kind = Token::CutShort;
            add(cut);
            return;
        }
        add(token);
        // Their content is text up to their own end tag, whatever it holds.
        const bool raw = token.name == QLatin1String("script") || token.name == QLatin1String("style");
        const bool escapable = token.name == QLatin1String("title") || token.name == QLatin1String("textarea");
        if (!raw && !escapable)
            return;
        int end = at_;
        for (;;) {
            end = page_.indexOf(QLatin1String("</") + token.name, end, Qt::CaseInsensitive);
            if (end < 0)
                break;
            const int after = end + 2 + token.name.size();
            if (after >= page_.size() || isSpace(page_.at(after)) || page_.at(after) == QLatin1Char('/')
                || page_.at(after) == QLatin1Char('>'))
                break;
            end = after;
        }
        Token content;
        content.kind = raw ? Token::RawText : Token::Text;
        content.source = page_.mid(at_, end < 0 ? -1 : end - at_);
        at_ = end < 0 ? page_.size() : end;
        if (!content.source.isEmpty())
            add(content);
    }

    void endTag()
    {
        Token token;
        token.kind = Token::EndTag;
        token.name = name(false);
        if (!attributes(&token)) {
            token.kind = Token::CutShort;
            token.attributes.clear();
        }
        add(token);
    }

    const QString page_;
    int at_ = 0;
    QString text_;
    QVector<Token> tokens_;
};

/// The character a reference starting at `from` (its '&') stands for, and
/// its length; 0 when none of those the page builder writes starts there:
/// the five named ones with their semicolon and the numeric ones.
int reference(const QString &text, int from, char32_t *character)
{
    static const QRegularExpression form(
        QStringLiteral("\\G&(?:(amp|lt|gt|quot|apos)|#([0-9]{1,7})|#[xX]([0-9a-fA-F]{1,6}));"));
    const QRegularExpressionMatch match = form.match(text, from);
    if (!match.hasMatch())
        return 0;
    if (!match.captured(1).isEmpty()) {
        static const QHash<QString, char32_t> named{{QStringLiteral("amp"), '&'}, {QStringLiteral("lt"), '<'},
                                                {QStringLiteral("gt"), '>'}, {QStringLiteral("quot"), '"'},
                                                {QStringLiteral("apos"), '\''}};
        *character = named.value(match.captured(1));
    } else if (!match.captured(2).isEmpty()) {
        *character = char32_t(match.captured(2).toUInt());
    } else {
        *character = char32_t(match.captured(3).toUInt(nullptr, 16));
    }
    return match.capturedLength();
}

/// Whether a page may hold the character: no control but white space, no
/// noncharacter, no surrogate on its own.
bool allowedInPage(char32_t c)
{
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\f' || c == '\r';
    if ((c >= 0x7F && c <= 0x9F) || (c >= 0xD800 && c <= 0xDFFF) || (c >= 0xFDD0 && c <= 0xFDEF))
        return false;
    return (c & 0xFFFE) != 0xFFFE && c <= 0x10FFFF;
}

/// The text a browser shows for the source of text or of an attribute value.
/// References other than those the page builder writes stay as they stand: a
/// text that holds file text must not have any (see strayFailure).
QString decoded(const QString &source)
{
    QString result;
    for (int i = 0; i < source.size();) {
        char32_t c = 0;
        const int length = source.at(i) == QLatin1Char('&') ? reference(source, i, &c) : 0;
        if (length > 0 && allowedInPage(c)) {
            result += QString::fromUcs4(&c, 1);
            i += length;
        } else {
            result += source.at(i++);
        }
    }
    return result;
}

/// What a page shows of a text: every character a page may not hold turned
/// into U+FFFD, the replacement character.
QString shown(const QString &text)
{
    QString result;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, text.at(i + 1));
            if (allowedInPage(code))
                result.append(c).append(text.at(i + 1));
            else
                result.append(QChar::ReplacementCharacter);
            ++i;
        } else {
            result.append(allowedInPage(c.unicode()) ? c : QChar(QChar::ReplacementCharacter));
        }
    }
    return result;
}

/// A text holding file text stands in the source with every character that
/// could open markup, end an attribute or start a reference written as a
/// reference, and with no character a page may not hold.
QString strayFailure(const QString &source, const QString &where)
{
    for (int i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        char32_t character = 0;
        if (c == QLatin1Char('&') && reference(source, i, &character) == 0)
            return QStringLiteral("%1: a bare '&' at %2 of '%3'").arg(where).arg(i).arg(source);
        if (c == QLatin1Char('&') && !allowedInPage(character))
            return QStringLiteral("%1: a reference to U+%2, which a page may not hold")
                .arg(where).arg(uint(character), 4, 16, QLatin1Char('0'));
        if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('"') || c == QLatin1Char('\''))
            return QStringLiteral("%1: a bare %2 in '%3'").arg(where, QString(c), source);
    }
    if (shown(source) != source)
        return QStringLiteral("%1: a character a page may not hold in '%2'").arg(where, source);
    return QString();
}

// ---------------------------------------------------------------------------
// The page built from the input, and the same page with every text replaced
// by a placeholder of its own.

/// Placeholders are private-use characters: the page builder writes none of
/// its own, and a page holds them as they are.
constexpr ushort firstPlaceholder = 0xE000;

bool isPlaceholder(QChar c)
{
    return c.unicode() >= firstPlaceholder && c.unicode() < firstPlaceholder + 0x100;
}

/// Every text of the page and its rows, in one order.
void forEachText(Page &page, const std::function<void(QString &)> &visit)
{
    visit(page.folder);
    visit(page.baselineFolder);
    visit(page.program);
    for (QString &name : page.onlyInBaseline)
        visit(name);
    for (Row &row : page.rows) {
        for (QString *text : {&row.fileName, &row.link, &row.problem, &row.title, &row.fault, &row.distanceMetres,
                              &row.distanceFeet, &row.reflectionMetres, &row.reflectionFeet, &row.reflectionDetail,
                              &row.verdict})
            visit(*text);
        for (QString &change : row.changes)
            visit(change);
    }
}

/// The texts come from the input's last part, split at each 0xFF byte (which
/// UTF-8 never holds): each piece UTF-8, or UTF-16 after a leading 0xFE (which
/// UTF-8 never holds either), so a surrogate on its own can be had. The texts
/// of the page take the pieces in turn, from the first again when they run
/// out.
class Texts
{
public:
    explicit Texts(const QByteArray &bytes) : pieces_(bytes.split('\xff')) {}

    QString next()
    {
        const QByteArray piece = pieces_.at(used_++ % pieces_.size());
        if (!piece.startsWith('\xfe'))
            return QString::fromUtf8(piece);
        QString text;
        for (int i = 1; i + 1 < piece.size(); i += 2)
            text.append(QChar(ushort(quint8(piece.at(i)) | quint8(piece.at(i + 1)) << 8)));
        return text;
    }

private:
    QList<QByteArray> pieces_;
    int used_ = 0;
};

/// The page: a header of flags and numbers, a trace, then the texts.
///
/// Byte 0: rows (0 to 3) in bits 0-1, compared with a baseline folder in bit
/// 2, files only in the baseline (0 to 3) in bits 4-5. Bytes 1 to 3, one a
/// row: unreadable in bit 0, the mark against the baseline in bits 1-2
/// (none, unchanged, changed), a reflection found in bit 3, a verdict in
/// words in bit 4, a date in bit 5, changes (0 to 3) in bits 6-7. Then the
/// stored cursors (one byte signed, two bytes signed), the stored Vp, the
/// first reflection's onset, the time in seconds since 1970 (four
/// bytes), its offset from UTC in quarter hours (signed), the number of
/// samples and the samples.
Page pageFrom(const QByteArray &input)
{
    fuzzinput::Reader reader(input);
    const quint8 shape = reader.byte();
    const int rowCount = shape & 3;
    quint8 rowFlags[3];
    for (quint8 &flags : rowFlags)
        flags = reader.byte();
    const int cursor1 = qint8(reader.byte());
    const int cursor2 = qint16(reader.word());
    const double vp = fuzzinput::storedVp(reader.word());
    const int onset = reader.byte();
    const quint32 high = reader.word();
    const qint64 seconds = high << 16 | reader.word();
    const int offset = std::clamp(int(qint8(reader.byte())), -56, 56) * 15 * 60;
    const int sampleCount = reader.byte();
    const QVector<quint16> trace = fuzzinput::samples(reader, sampleCount);
    Texts texts(reader.rest());

    Page page;
    page.folder = texts.next();
    if (shape & 4)
        page.baselineFolder = texts.next();
    page.program = texts.next();
    for (int i = 0; i < (shape >> 4 & 3); ++i)
        page.onlyInBaseline.append(texts.next());
    page.made = QDateTime::fromSecsSinceEpoch(seconds, Qt::OffsetFromUTC, offset);

    const double gap = measurement::cursorDistance(cursor1, cursor2);
    const double reach = measurement::cursorDistance(0, onset);
    for (int i = 0; i < rowCount; ++i) {
        const quint8 flags = rowFlags[i];
        Row row;
        row.fileName = texts.next();
        row.link = texts.next();
        row.title = texts.next();
        row.fault = texts.next();
        row.samples = trace;
        row.cursor1 = cursor1;
        row.cursor2 = cursor2;
        row.distanceMetres = texts.next();
        row.distanceFeet = texts.next();
        row.distanceKey = measurement::distance(measurement::metresFactor, gap, vp);
        if (flags & 8) {
            row.reflectionMetres = texts.next();
            row.reflectionFeet = texts.next();
            row.reflectionDetail = texts.next();
            row.reflectionKey = measurement::distance(measurement::metresFactor, reach, vp);
        }
        if (flags & 1)
            row.problem = texts.next();
        if (flags & 32)
            row.modified = page.made.addSecs(-qint64(i) * 3600);
        const int mark = flags >> 1 & 3;
        row.baseline = mark == 0 ? indexpage::Baseline::NotCompared
                                 : mark == 1 ? indexpage::Baseline::Unchanged : indexpage::Baseline::Changed;
        if (flags & 16)
            row.verdict = texts.next();
        for (int c = 0; c < (flags >> 6); ++c)
            row.changes.append(texts.next());
        page.rows.append(row);
    }
    return page;
}

/// The text that placeholder `c` stands for, or null when `c` is none.
QString textOf(QChar c, const QStringList &texts)
{
    const int index = c.unicode() - firstPlaceholder;
    return isPlaceholder(c) && index < texts.size() ? texts.at(index) : QString();
}

/// A text of the page of placeholders with each placeholder replaced by what
/// the page shows of its text.
QString substituted(const QString &text, const QStringList &texts)
{
    QString result;
    for (const QChar c : text)
        result += isPlaceholder(c) ? shown(textOf(c, texts)) : QString(c);
    return result;
}

bool holdsPlaceholder(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), isPlaceholder);
}

QString excerpt(const QString &text)
{
    return text.size() > 80 ? text.left(77) + QStringLiteral("...") : text;
}

/// In the page of placeholders, each stands only in text or in a quoted
/// attribute value: never in a tag's or attribute's name, an unquoted value,
/// an event handler or style attribute, a script, a style, a comment or the
/// doctype.
QString placementFailure(const QVector<Token> &tokens)
{
    for (const Token &token : tokens) {
        if (token.kind == Token::Text)
            continue;
        if (holdsPlaceholder(token.name) || holdsPlaceholder(token.source))
            return QStringLiteral("a text stands in %1 '%2'")
                .arg(token.kind == Token::RawText ? QStringLiteral("script or style") : QStringLiteral("markup"),
                     excerpt(token.name + token.source));
        for (const Attribute &attribute : token.attributes) {
            const bool code = attribute.name.startsWith(QLatin1String("on")) || attribute.name == QLatin1String("style");
            if (holdsPlaceholder(attribute.name)
                || ((attribute.quote.isNull() || code) && holdsPlaceholder(attribute.value)))
                return QStringLiteral("a text stands in the attribute %1 of <%2>, %3")
                    .arg(excerpt(attribute.name), token.name,
                         code ? QStringLiteral("which is code") : QStringLiteral("without quotes"));
        }
    }
    return QString();
}

/// A link's address: nothing but unreserved characters, '/' and percent
/// escapes, which decode to the UTF-8 of the path it was given. (In the page
/// of placeholders, the address is the placeholder's.)
QString linkFailure(const QString &address, const QString &reference, const QStringList &texts)
{
    static const QRegularExpression form(QStringLiteral("^(?:[A-Za-z0-9._~/-]|%[0-9A-F]{2})*$"));
    for (const QString &link : {address, reference}) {
        if (!form.match(link).hasMatch())
            return QStringLiteral("link address '%1' holds more than a path").arg(excerpt(link));
    }
    QByteArray expected = QByteArray::fromPercentEncoding(reference.toLatin1());
    const QString placeholder = QString::fromUtf8(expected);
    if (placeholder.size() == 1 && isPlaceholder(placeholder.at(0)))
        expected = textOf(placeholder.at(0), texts).toUtf8();
    if (QByteArray::fromPercentEncoding(address.toLatin1()) != expected)
        return QStringLiteral("link address '%1' does not lead to '%2'")
            .arg(excerpt(address), excerpt(QString::fromUtf8(expected)));
    return QString();
}

/// A cell of a distance column sorts by a finite number, or has no key.
QString keyFailure(const Token &token)
{
    const auto attribute = [&token](const QString &name) {
        for (const Attribute &a : token.attributes) {
            if (a.name == name)
                return a.value;
        }
        return QString();
    };
    const QString label = attribute(QStringLiteral("data-label"));
    if (label != QLatin1String("Cursor distance") && label != QLatin1String("First reflection"))
        return QString();
    const QString key = attribute(QStringLiteral("data-key"));
    bool ok = false;
    const double value = key.toDouble(&ok);
    if (!key.isEmpty() && (!ok || !std::isfinite(value)))
        return QStringLiteral("the %1 cell sorts by '%2'").arg(label, key);
    return QString();
}

/// The page against the page of placeholders, token by token: the same
/// markup, the same script and style, and each text where the placeholder
/// stands, as it shows (escaped in the source, unescaped on the screen).
QString sameMarkupFailure(const QVector<Token> &built, const QVector<Token> &reference, const QStringList &texts)
{
    for (int t = 0; t < std::min(built.size(), reference.size()); ++t) {
        const Token &a = built.at(t);
        const Token &b = reference.at(t);
        const QString where = QStringLiteral("token %1").arg(t);
        if (a.kind != b.kind || a.name != b.name || a.selfClosing != b.selfClosing
            || a.attributes.size() != b.attributes.size())
            return QStringLiteral("%1 is '%2', in place of '%3'")
                .arg(where, excerpt(a.name + a.source), excerpt(b.name + b.source));
        if (a.kind == Token::Text) {
            if (!holdsPlaceholder(b.source)) {
                if (a.source != b.source)
                    return QStringLiteral("%1: text '%2' in place of '%3'").arg(where, excerpt(a.source), excerpt(b.source));
                continue;
            }
            const QString stray = strayFailure(a.source, where);
            if (!stray.isEmpty())
                return stray;
            if (decoded(a.source) != substituted(decoded(b.source), texts))
                return QStringLiteral("%1: text shows as '%2', not as '%3'")
                    .arg(where, excerpt(decoded(a.source)), excerpt(substituted(decoded(b.source), texts)));
            continue;
        }
        if (a.source != b.source)
            return QStringLiteral("%1: '%2' in place of '%3'").arg(where, excerpt(a.source), excerpt(b.source));
        for (int i = 0; i < a.attributes.size(); ++i) {
            const Attribute &x = a.attributes.at(i);
            const Attribute &y = b.attributes.at(i);
            const QString place = QStringLiteral("%1, attribute %2 of <%3>").arg(where, y.name, b.name);
            if (x.name != y.name || x.quote != y.quote)
                return QStringLiteral("%1 is %2 with the quote '%3'").arg(place, excerpt(x.name), QString(x.quote));
            if (a.kind == Token::StartTag && a.name == QLatin1String("a") && x.name == QLatin1String("href")) {
                const QString link = linkFailure(decoded(x.value), decoded(y.value), texts);
                if (!link.isEmpty())
                    return QStringLiteral("%1: %2").arg(place, link);
                continue;
            }
            if (!holdsPlaceholder(y.value)) {
                if (x.value != y.value)
                    return QStringLiteral("%1 is '%2', not '%3'").arg(place, excerpt(x.value), excerpt(y.value));
                continue;
            }
            const QString stray = strayFailure(x.value, place);
            if (!stray.isEmpty())
                return stray;
            if (decoded(x.value) != substituted(decoded(y.value), texts))
                return QStringLiteral("%1 shows as '%2', not as '%3'")
                    .arg(place, excerpt(decoded(x.value)), excerpt(substituted(decoded(y.value), texts)));
        }
        const QString key = keyFailure(a);
        if (!key.isEmpty())
            return QStringLiteral("%1: %2").arg(where, key);
    }
    if (built.size() != reference.size())
        return QStringLiteral("the page has %1 tokens, the page of placeholders %2")
            .arg(built.size()).arg(reference.size());
    return QString();
}

} // namespace

QString checkIndexPage(const QByteArray &input)
{
    const Page page = pageFrom(input);
    QStringList texts;
    Page placeholders = page;
    forEachText(placeholders, [&texts](QString &text) {
        const int index = texts.size();
        texts.append(text);
        // An empty text stays empty: whether a text is given can change what a row shows.
        if (!text.isEmpty())
            text = QChar(ushort(firstPlaceholder + index));
    });

    const QByteArray bytes = indexpage::html(page);
    const QString built = QString::fromUtf8(bytes);
    if (built.toUtf8() != bytes)
        return QStringLiteral("the page is not UTF-8 throughout");
    if (shown(built) != built)
        return QStringLiteral("the page holds a character a page may not hold");
    const QVector<Token> reference = Tokenizer(QString::fromUtf8(indexpage::html(placeholders))).tokens();
    QString failure = placementFailure(reference);
    if (failure.isEmpty())
        failure = sameMarkupFailure(Tokenizer(built).tokens(), reference, texts);
    return failure;
}

} // namespace fuzzproperties
