#include "measurement.h"

#include <QCoreApplication>

#include <cmath>

namespace measurement {

const char metresUnit[] = "meters";
const char feetUnit[] = "feet";

double unitFactor(const QString &unitText)
{
    if (unitText == QLatin1String(metresUnit))
        return metresFactor;
    if (unitText == QLatin1String(feetUnit))
        return feetFactor;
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
    return {metresAndFeet(cursorDistance, vp),
            {distanceText(distanceError(metresFactor, cursorDistance, vp, vpError)),
             distanceText(distanceError(feetFactor, cursorDistance, vp, vpError))}};
}

QString vpText(double thousandths)
{
    return QString::number(thousandths / 1000.0, 'g', 6);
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
        break;
    }
    return QString();
}

} // namespace measurement
