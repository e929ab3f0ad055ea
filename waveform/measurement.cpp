/*
 * Turns sample positions and a Vp into lengths, worst-case errors and the words shown with them. A
 * gap in samples is doubled, scaled by a unit factor and the Vp, and only then formatted; errors
 * are built from the same products but rounded up. The typed Vp is read separately: bad text
 * counts as 0 in the arithmetic, while velocityNote() puts the reason into words. The functions
 * keep no state between calls.
 */
#include "measurement.h"

#include <QCoreApplication>
#include <QStringList>

#include <cmath>

namespace measurement {

// A const array at namespace scope is private to its source file unless declared extern before, so
// the header's declaration has to come first.
const char metresUnit[] = "meters";
const char feetUnit[] = "feet";

double unitFactor(const QString &unitText)
{
    if (unitText == QLatin1String(metresUnit))
        return metresFactor;
    if (unitText == QLatin1String(feetUnit))
        return feetFactor;
    // A factor of 0 makes any finite distance worked out with it 0.
    return 0.0;
}

double cursorDistance(double x1, double x2)
{
    return 2.0 * (x2 - x1);
}

double distance(double unitFactor, double cursorDistance, double vp)
{
    return unitFactor * cursorDistance * vp;
}

QString distanceText(double distance)
{
    return QString::number(distance, 'f', 1);
}

MetresAndFeet metresAndFeet(double cursorDistance, double vp)
{
    return {distanceText(distance(metresFactor, cursorDistance, vp)),
            distanceText(distance(feetFactor, cursorDistance, vp))};
}

double distanceError(double unitFactor, double cursorDistance, double vp, double vpError)
{
    // One sample of gap is 2 units of cursor distance, 3.72 m at Vp 0.62. The namespace is spelled
    // out because the parameter hides the function of that name.
    const double sampleStep = std::abs(distance(unitFactor, measurement::cursorDistance(0.0, 1.0), vp));
    // vpError / Vp of the distance, written without dividing by a Vp of 0.
    return sampleStep + std::abs(unitFactor * cursorDistance) * vpError;
}

QString DistanceWithError::metresText() const
{
    return QStringLiteral("%1 m \u00b1 %2 m").arg(distance.metres, error.metres);
}

QString DistanceWithError::feetText() const
{
    return QStringLiteral("%1 ft \u00b1 %2 ft").arg(distance.feet, error.feet);
}

DistanceWithError distanceWithError(double cursorDistance, double vp, double vpError)
{
    // For 72 at Vp 0.62 ± 0.01 the metres are 133.92, shown as 133.9, and the error is 3.72 + 2.16
    // = 5.88, shown as 5.9.
    return {metresAndFeet(cursorDistance, vp),
            {errorText(distanceError(metresFactor, cursorDistance, vp, vpError)),
             errorText(distanceError(feetFactor, cursorDistance, vp, vpError))}};
}

double errorToFourDecimals(double error)
{
    // The small allowance keeps a figure of exactly four decimals from
    // rounding up past itself through its binary form.
    return std::ceil(error * 1e4 - 1e-6) / 1e4;
}

QString errorText(double error)
{
    // The same allowance as above, for a tenth exactly.
    return QString::number(std::ceil(error * 10.0 - 1e-6) / 10.0, 'f', 1);
}

QString vpOutsideText(double vp, double low, double high)
{
    // Each text is read back before the test, so what counts is the printed figure: 0.39996 reads
    // 0.4 with two to four decimals, which is not below 0.4, and only the fifth shows it outside.
    for (int decimals = 2; decimals < 17; ++decimals) {
        const QString text = QString::number(vp, 'f', decimals);
        const double rounded = text.toDouble();
        if (rounded < low || rounded > high)
            return text;
    }
    // Reached when no rounding fell outside; 17 significant digits tell any two doubles apart.
    return QString::number(vp, 'g', 17);
}

QString vpText(double thousandths)
{
    // Six significant digits hold whole thousandths up to 999999 unrounded, and this format drops
    // trailing zeros.
    return QString::number(thousandths / 1000.0, 'g', 6);
}

double typedVp(const QString &boxText)
{
    // "inf" and "nan" read as numbers, but no distance can come of them.
    const double vp = boxText.toDouble();
    return std::isfinite(vp) ? vp : 0.0;
}

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("measurement", text);
}

/// Why the box's text is no usable Vp; empty when it is one.
QString unusableVp(const QString &boxText)
{
    bool number = false;
    const double vp = boxText.trimmed().toDouble(&number);
    if (!number || !std::isfinite(vp)) {
        // A second reading with points for commas tells a decimal comma from other text: "0,62"
        // becomes 0.62 and gets its own advice, while "0,6,2" is still no number and gets the
        // general message below.
        QString withPoint = boxText.trimmed();
        withPoint.replace(QLatin1Char(','), QLatin1Char('.'));
        bool commaNumber = false;
        const double commaVp = withPoint.toDouble(&commaNumber);
        if (commaNumber && std::isfinite(commaVp) && boxText.contains(QLatin1Char(','))
            && !boxText.contains(QLatin1Char('.')))
            return tr("Type the Vp with a point, as in %1: with a comma it reads as 0, and the distance with it")
                .arg(withPoint);
        return tr("Not a Vp: the distance is worked out with Vp 0. Type a number from %1, such as 0.62")
            .arg(computedVpRange());
    }
    // Both bounds are themselves accepted.
    if (vp < lowestVp || vp > highestVp)
        return tr("Vp %1 lies outside %2, the Vps the program computes with").arg(boxText.trimmed(), computedVpRange());
    return QString();
}

} // namespace

QString computedVpRange()
{
    return tr("%1 to %2").arg(QString::number(lowestVp), QString::number(highestVp));
}

QString cableVpRange()
{
    return tr("%1 to %2").arg(QString::number(lowestCableVp), QString::number(highestCableVp));
}

VelocityNote velocityNote(const QString &boxText, std::optional<int> recordedThousandths)
{
    VelocityNote note;
    QStringList lines;
    const QString unusable = unusableVp(boxText);
    if (!unusable.isEmpty()) {
        note.kind = VelocityNote::Unusable;
        lines << unusable;
    }
    // Compared in thousandths, as the waveform stores it; the margin only
    // absorbs the rounding of the typed decimal.
    if (recordedThousandths && std::abs(typedVp(boxText) * 1000.0 - *recordedThousandths) > 1e-6) {
        // Unusable outranks Differs, though both lines are kept: "0,62" against a stored 620 reads
        // as 0, so it also differs by 620 thousandths.
        if (note.kind == VelocityNote::None)
            note.kind = VelocityNote::Differs;
        lines << tr("Recorded at Vp %1: Reset Vp uses it").arg(vpText(*recordedThousandths));
    }
    note.text = lines.join(QLatin1Char('\n'));
    return note;
}

QString faultTypeText(JV_FaultTypes type)
{
    switch (type) {
    case DeadShort:
        return QCoreApplication::translate("measurement", "Dead Short");
    case Open:
        return QCoreApplication::translate("measurement", "Open");
    case Short:
        return QCoreApplication::translate("measurement", "Short");
    case ResistiveShort:
        return QCoreApplication::translate("measurement", "Resistive Short");
    case NoFault:
        // Without a default, a value outside the enumerators matches no case and ends at the empty
        // text too.
        break;
    }
    return QString();
}

} // namespace measurement
