#ifndef JVD_FAULTWORDS_H
#define JVD_FAULTWORDS_H

#include "faultkind.h"
#include "jv_faulttypes.h"
#include "reflections.h"

#include <QString>
#include <QVector>

#include <optional>

/// The fault a trace shows, in the words every command and page uses for it:
/// its kind from its rho, and for a short its resistance when the cable's
/// characteristic impedance is known.
namespace faultwords {

/// The first reflection past the launch pulse that is a fault: not an echo,
/// not minor. Empty when the trace shows none.
std::optional<reflections::Event> firstFault(const QVector<reflections::Event> &events);

/// Ohms to three significant figures, never with an exponent: "0.61", "12.3", "300", "16200".
QString ohmsText(double ohms);

/// "300 Ω (250 to 370 Ω)"; "0 Ω" when the range shows as one figure; "≥ 250 Ω"
/// when the rho's error reaches 0 and the shunt may be as high as it likes.
QString resistanceText(const faultkind::Resistance &resistance);

/// Rho and its error at two decimals: "-0.62 ± 0.03".
QString rhoText(double rho, double rhoError);

/// A figure as JSON carries rho and its error: three decimals.
double rhoFigure(double value);

/// The reflection as a fault: "short at sample 44, rho -0.62 ± 0.03", and
/// with a Z0 that gives a shunt's resistance ", 12.3 Ω (10.1 to 15.0 Ω) at Z0 50 Ω".
QString described(const reflections::Event &fault, std::optional<double> z0);

/// The instrument's class that covers a kind. Empty for minor, which the
/// instrument does not call a fault.
std::optional<JV_FaultTypes> instrumentKind(faultkind::Kind kind);

/// When the instrument stored one of its four fault kinds and the trace's
/// first fault is of another, the line that says so: "the trace shows a
/// short (rho -0.62) at sample 120 where the instrument stored Open". Empty
/// otherwise, and always for a stored "no fault": a good cable's far end
/// shows as an open.
QString storedKindDiffers(JV_FaultTypes stored, const QVector<reflections::Event> &events);

} // namespace faultwords

#endif
