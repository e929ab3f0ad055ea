/*
 * Turns the text of option values into numbers. Each parser matches the whole text against a
 * pattern built around one shared number syntax, converts the captured text through toFinite() and
 * writes its results only after the last check, so a failure leaves the caller's variables as they
 * were. The reason goes through fail(), which takes a null error from a caller that wants no
 * words.
 */
#include "argparse.h"

#include "measurement.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cmath>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("jvd", text);
}

// The group is non-capturing, so the parsers can count their own groups from 1. "5.", ".5" and
// "-5" match; an exponent such as 1e3 does not.
const QString number = QStringLiteral("[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)");

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

/// The value of text that matched `number`; false when it is too large for a double.
bool toFinite(const QString &text, double *value)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

} // namespace

bool parseLength(const QString &text, double *metres, QString *error)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(%1)\\s*(m|ft)?\\s*$").arg(number),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return fail(error, tr("'%1' is not a length: give a number with m or ft, such as 100m or 328ft")
                               .arg(text));
    double value = 0.0;
    if (!toFinite(match.captured(1), &value))
        return fail(error, tr("the length '%1' is too large").arg(text));
    // Without a unit the second group is empty and the value stays in metres.
    if (match.captured(2).compare(QLatin1String("ft"), Qt::CaseInsensitive) == 0)
        value = value * measurement::metresFactor / measurement::feetFactor;
    // Checked after the conversion: a tiny length in feet can round to 0 m.
    if (!(value > 0.0))
        return fail(error, tr("the length must be more than 0, not '%1'").arg(text));
    *metres = value;
    return true;
}

bool parseCursorPair(const QString &text, double *a, double *b, QString *error)
{
    // The order given is kept: "44,8" gives a = 44 and b = 8.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(%1)\\s*,\\s*(%1)\\s*$").arg(number));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return fail(error, tr("'%1' is not a cursor pair: give two sample positions as A,B, such as 8,44")
                               .arg(text));
    double first = 0.0;
    double second = 0.0;
    if (!toFinite(match.captured(1), &first) || !toFinite(match.captured(2), &second))
        return fail(error, tr("a cursor position in '%1' is too large").arg(text));
    *a = first;
    *b = second;
    return true;
}

bool parseVp(const QString &text, double *vp, QString *error)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(%1)\\s*$").arg(number));
    const QRegularExpressionMatch match = pattern.match(text);
    double value = 0.0;
    // The tests run left to right, so value is compared only after toFinite() has set it. 0.01 and
    // 1 themselves pass; 62 is refused, not read as a percentage.
    if (!match.hasMatch() || !toFinite(match.captured(1), &value) || value < 0.01 || value > 1.0)
        return fail(error, tr("Vp must be a number from 0.01 to 1, not '%1'").arg(text));
    *vp = value;
    return true;
}
