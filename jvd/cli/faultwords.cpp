/*
 * Turns a trace's reflections into wording and compares them with the fault the instrument stored.
 * The events are cut down to the cable's own reflections, the first one that does not classify as
 * minor is taken, and its rho gives the kind, the resistance and the sentence. The functions share
 * no state, and a missing answer travels as an empty optional or an empty string, which a caller
 * has to test for.
 */
#include "faultwords.h"

#include "measurement.h"
#include "words.h"

#include <algorithm>
#include <cmath>

namespace faultwords {

using jvd::tr;

std::optional<reflections::Event> firstFault(const QVector<reflections::Event> &events)
{
    for (const reflections::Event &event : reflections::ownReflections(events)) {
        if (faultkind::classify(event.rho) != faultkind::Kind::Minor)
            return event;
    }
    return std::nullopt;
}

QString ohmsText(double ohms)
{
    // Written as a negated comparison so that NaN ends here too, and log10 never sees zero or a
    // negative number.
    if (!(ohms > 0.0))
        return QStringLiteral("0");
    const int magnitude = int(std::floor(std::log10(ohms)));
    // 12.34 has magnitude 1 and keeps one decimal, "12.3"; 0.612 has magnitude -1, where 3 is
    // clamped to 2, "0.61".
    const int decimals = std::clamp(2 - magnitude, 0, 2);
    // Past 999 the figures beyond the third are noughts: 16234 is "16200".
    const double figures = magnitude > 2 ? std::round(ohms / std::pow(10.0, magnitude - 2)) * std::pow(10.0, magnitude - 2)
                                         : ohms;
    const QString text = QString::number(figures, 'f', decimals);
    // 0.004 prints as "0.00" at two decimals, which is shown as a plain "0".
    return text.toDouble() == 0.0 ? QStringLiteral("0") : text;
}

QString resistanceText(const faultkind::Resistance &resistance)
{
    if (!resistance.highest)
        return tr("\u2265 %1 \u03a9").arg(ohmsText(resistance.lowest));
    // A rho at or past -1 all through its error is a short of no resistance.
    if (ohmsText(resistance.lowest) == ohmsText(*resistance.highest))
        return tr("%1 \u03a9").arg(ohmsText(resistance.ohms));
    return tr("%1 \u03a9 (%2 to %3 \u03a9)")
        .arg(ohmsText(resistance.ohms), ohmsText(resistance.lowest), ohmsText(*resistance.highest));
}

QString rhoText(double rho, double rhoError)
{
    // The error rounded up, as every error is; no "-0.00" for a rho of nothing.
    QString value = QString::number(rho, 'f', 2);
    if (value == QLatin1String("-0.00"))
        value = QStringLiteral("0.00");
    // 0.07 * 100 comes out a hair above 7 in floating point, and without the 1e-9 that error would
    // print as 0.08; a true 0.071 still goes up to 0.08.
    const double error = std::ceil(rhoError * 100.0 - 1e-9) / 100.0;
    return QStringLiteral("%1 \u00b1 %2").arg(value, QString::number(error, 'f', 2));
}

double rhoFigure(double value)
{
    return QString::number(value, 'f', 3).toDouble();
}

QString described(const reflections::Event &fault, std::optional<double> z0)
{
    QString text = tr("%1 at sample %2, rho %3")
                       .arg(faultkind::name(faultkind::classify(fault.rho)))
                       .arg(fault.sample)
                       .arg(rhoText(fault.rho, fault.rhoError));
    if (z0) {
        if (const auto resistance = faultkind::shuntResistance(fault.rho, fault.rhoError, *z0))
            text += tr(", %1 at Z0 %2 \u03a9").arg(resistanceText(*resistance), QString::number(*z0, 'g', 6));
    }
    return text;
}

std::optional<JV_FaultTypes> instrumentKind(faultkind::Kind kind)
{
    switch (kind) {
    case faultkind::Kind::DeadShort:
        return DeadShort;
    case faultkind::Kind::Short:
        return Short;
    case faultkind::Kind::ResistiveShort:
        return ResistiveShort;
    // The instrument has no partial open: whatever sends back a rise it
    // calls Open, so a stored Open against a partial open is the same kind.
    case faultkind::Kind::PartialOpen:
    case faultkind::Kind::Open:
        return Open;
    case faultkind::Kind::Minor:
        break;
    }
    return std::nullopt;
}

QString storedKindDiffers(JV_FaultTypes stored, const QVector<reflections::Event> &events)
{
    // Values outside the four fault kinds end here, before the events are looked at.
    if (stored != DeadShort && stored != Open && stored != Short && stored != ResistiveShort)
        return QString();
    const std::optional<reflections::Event> fault = firstFault(events);
    if (!fault)
        return QString();
    const faultkind::Kind kind = faultkind::classify(fault->rho);
    // firstFault passes over minor reflections, so instrumentKind has a value here; a stored Open
    // matches both Open and PartialOpen.
    if (instrumentKind(kind) == stored)
        return QString();
    const QString kindName = faultkind::name(kind);
    // "an open", "a short"
    const QString article = kindName.startsWith(QLatin1Char('o')) ? tr("an") : tr("a");
    return tr("the trace shows %1 %2 (rho %3) at sample %4 where the instrument stored %5")
        .arg(article, kindName, QString::number(fault->rho, 'f', 2))
        .arg(fault->sample)
        .arg(measurement::faultTypeText(stored));
}

} // namespace faultwords
