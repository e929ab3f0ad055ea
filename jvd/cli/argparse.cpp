/*
 * Turns command-line words into lengths, cursor positions, velocities, impedances and sample
 * numbers. The parsers match the whole text against a pattern, convert the captured digits, check
 * the range and only then write the result; a refusal goes through fail with its reason.
 * joinLengthUnit works earlier, on the list of words, so that a length typed apart from its unit
 * reaches parseLength as one value.
 */
#include "argparse.h"

#include "measurement.h"
#include "words.h"

#include <QRegularExpression>

#include <optional>

#include <cmath>

using jvd::tr;

namespace {

// Its groups do not capture, so a pattern that wraps it in brackets finds the whole number in one
// capture and the next bracket keeps its index. "5." and ".5" match; "1e3" and "." do not.
const QString number = QStringLiteral("[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)");

// Returns false so that a caller can refuse in one return statement. The error pointer may be
// null, as it is when Invocation::givenLength calls parseLength.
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

// Capture 1 is the number and capture 2 the unit, which is empty for a bare number and so counts
// as metres. "885.9ft" becomes 885.9 * 3.0 / 9.843, about 270.009 m. The pattern lets zero and
// negative numbers through; the check above 0 refuses them.
bool parseLength(const QString &text, double *metres, QString *error, QString *asTyped)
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
    const bool feet = match.captured(2).compare(QLatin1String("ft"), Qt::CaseInsensitive) == 0;
    if (feet)
        value = value * measurement::metresFactor / measurement::feetFactor;
    // Checked after the conversion: a tiny length in feet can round to 0 m.
    if (!(value > 0.0))
        return fail(error, tr("the length must be more than 0, not '%1'").arg(text));
    *metres = value;
    // Built from the captured text, not from the value, so the user sees the digits as typed,
    // without rounding or conversion.
    if (asTyped)
        *asTyped = (feet ? tr("%1 ft") : tr("%1 m")).arg(match.captured(1));
    return true;
}

QStringList joinLengthUnit(const QStringList &words, const QString &option)
{
    static const QRegularExpression bareNumber(QStringLiteral("^\\s*%1\\s*$").arg(number));
    static const QRegularExpression unit(QStringLiteral("^(?:m|ft)$"), QRegularExpression::CaseInsensitiveOption);
    const QString spaced = QStringLiteral("--") + option;
    const QString attached = spaced + QLatin1Char('=');
    QStringList result;
    for (int i = 0; i < words.size(); ++i) {
        QString word = words.at(i);
        // The words after "--" are operands, so they are copied as they stand, the "--" included.
        if (word == QLatin1String("--")) {
            result += words.mid(i);
            break;
        }
        bool isLength = false;
        QString value;
        // The option word goes into the result at once, and word then stands for its value, so the
        // lines below treat both spellings alike. An option at the very end has no value to join
        // and falls through unchanged.
        if (word == spaced && i + 1 < words.size()) {
            result.append(word);
            word = value = words.at(++i);
            isLength = true;
        } else if (word.startsWith(attached)) {
            value = word.mid(attached.size());
            isLength = true;
        }
        // Joins only when the value has no unit yet and the next word is nothing but a unit:
        // "--length 135 m" gives "--length 135m", and "--length=135 m" gives "--length=135m". The
        // index moves past the unit so that it is not added again as an operand.
        if (isLength && i + 1 < words.size() && bareNumber.match(value).hasMatch()
            && unit.match(words.at(i + 1)).hasMatch())
            word += words.at(++i);
        result.append(word);
    }
    return result;
}

bool parseCursorPair(const QString &text, double *a, double *b, QString *error)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(%1)\\s*,\\s*(%1)\\s*$").arg(number));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return fail(error, tr("'%1' is not a cursor pair: give two sample positions as A,B, such as 8,44")
                               .arg(text));
    // Both numbers go into locals first, so a second one that is too large does not leave the
    // caller with half a pair.
    double first = 0.0;
    double second = 0.0;
    if (!toFinite(match.captured(1), &first) || !toFinite(match.captured(2), &second))
        return fail(error, tr("a cursor position in '%1' is too large").arg(text));
    *a = first;
    *b = second;
    return true;
}

// Both ends of the range are accepted. The conditions run from left to right, so the range is
// tested only on a converted number.
bool parseVp(const QString &text, double *vp, QString *error)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(%1)\\s*$").arg(number));
    const QRegularExpressionMatch match = pattern.match(text);
    double value = 0.0;
    if (!match.hasMatch() || !toFinite(match.captured(1), &value) || value < measurement::lowestVp
        || value > measurement::highestVp)
        return fail(error, tr("Vp must be a number from %1, not '%2'").arg(measurement::computedVpRange(), text));
    *vp = value;
    return true;
}

bool parseVpError(const QString &text, double *vpError, QString *error)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(%1)\\s*$").arg(number));
    const QRegularExpressionMatch match = pattern.match(text);
    double value = 0.0;
    if (!match.hasMatch() || !toFinite(match.captured(1), &value) || value < 0.0 || value > 1.0)
        return fail(error, tr("the Vp error must be a number from 0 to 1, not '%1'").arg(text));
    *vpError = value;
    return true;
}

bool parseZ0(const QString &text, double *ohms, QString *error)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(%1)\\s*$").arg(number));
    const QRegularExpressionMatch match = pattern.match(text);
    double value = 0.0;
    // No cable's impedance comes near 10 kΩ; a figure beyond it is a slip of the keyboard.
    if (!match.hasMatch() || !toFinite(match.captured(1), &value) || !(value > 0.0) || value > 10000.0)
        return fail(error, tr("Z0 must be a number of ohms above 0 and at most 10000, such as 50 or 75, not '%1'")
                               .arg(text));
    *ohms = value;
    return true;
}

namespace {

/// A whole number from 0 to `largest`, or nothing.
std::optional<int> wholeNumber(const QString &text, int largest)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*\\+?([0-9]+)\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    bool ok = false;
    const int value = match.hasMatch() ? match.captured(1).toInt(&ok) : 0;
    if (!ok || value > largest)
        return std::nullopt;
    return value;
}

} // namespace

bool parseTolerance(const QString &text, int largest, int *samples, QString *error)
{
    const std::optional<int> value = wholeNumber(text, largest);
    // The two-argument arg fills both places in one pass, so a "%1" typed by the user is shown as
    // typed and not replaced.
    if (!value)
        return fail(error, tr("the tolerance must be a whole number of samples from 0 to %1, not '%2'")
                               .arg(QString::number(largest), text));
    *samples = *value;
    return true;
}

bool parseSample(const QString &text, int largest, int *sample, QString *error)
{
    const std::optional<int> value = wholeNumber(text, largest);
    if (!value)
        return fail(error,
                    tr("a sample must be a whole number from 0 to %1, not '%2'").arg(QString::number(largest), text));
    *sample = *value;
    return true;
}
