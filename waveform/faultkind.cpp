#include "faultkind.h"

#include <algorithm>
#include <cmath>

namespace faultkind {

Kind classify(double rhoAsFitted)
{
    const double rho = QString::number(rhoAsFitted, 'f', 2).toDouble();
    if (rho <= -0.89)
        return Kind::DeadShort;
    if (rho <= -0.3)
        return Kind::Short;
    if (rho < -0.03)
        return Kind::ResistiveShort;
    if (rho <= 0.03)
        return Kind::Minor;
    if (rho < 0.5)
        return Kind::PartialOpen;
    return Kind::Open;
}

QString name(Kind kind)
{
    switch (kind) {
    case Kind::DeadShort:
        return QStringLiteral("dead short");
    case Kind::Short:
        return QStringLiteral("short");
    case Kind::ResistiveShort:
        return QStringLiteral("resistive short");
    case Kind::Minor:
        return QStringLiteral("minor");
    case Kind::PartialOpen:
        return QStringLiteral("partial open");
    case Kind::Open:
        break;
    }
    return QStringLiteral("open");
}

bool isShunt(Kind kind)
{
    return kind == Kind::DeadShort || kind == Kind::Short || kind == Kind::ResistiveShort;
}

namespace {

/// A shunt R across a line of Z0 that goes on meets Z0 ∥ R, so
/// rho = −Z0 / (Z0 + 2R), and R = Z0 × (−1/rho − 1) / 2.
double shuntOhms(double rho, double z0)
{
    const double r = std::max(rho, -1.0);
    return z0 * (-1.0 / r - 1.0) / 2.0;
}

} // namespace

std::optional<Resistance> shuntResistance(double rho, double rhoError, double z0)
{
    if (!(z0 > 0.0) || !std::isfinite(z0) || !std::isfinite(rho) || !isShunt(classify(rho)))
        return std::nullopt;
    const double error = std::isfinite(rhoError) ? std::abs(rhoError) : 0.0;
    Resistance resistance;
    resistance.ohms = shuntOhms(rho, z0);
    // R grows with rho, towards infinity as rho nears 0 from below.
    resistance.lowest = shuntOhms(rho - error, z0);
    if (rho + error < 0.0)
        resistance.highest = shuntOhms(rho + error, z0);
    return resistance;
}

} // namespace faultkind
