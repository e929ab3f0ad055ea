#ifndef MEASUREMENT_H
#define MEASUREMENT_H

#include "jv_faulttypes.h"

#include <QString>

#include <optional>

/// The distance arithmetic and the texts of the measurement panel, shared by
/// the window and the command-line tool so both give the same figures.
namespace measurement {

extern const char metresUnit[];   ///< "meters", as the unit box lists it
extern const char feetUnit[];     ///< "feet"

/// Length per unit of cursor distance at Vp 1.0.
constexpr double metresFactor = 3.0;
constexpr double feetFactor = 9.843;

/// The unit factor for a unit box text (exact, case-sensitive); 0 for any other text.
double unitFactor(const QString &unitText);

/// Twice the gap from x1 to x2 in samples, negative when x2 lies left of x1.
double cursorDistance(double x1, double x2);

/// Unit factor times cursor distance times Vp, multiplied in this order.
double distance(double unitFactor, double cursorDistance, double vp);

/// A distance as the panel shows it: fixed, one decimal ("133.9", "-12.3").
QString distanceText(double distance);

/// One distance in both units as the panel shows each, one decimal: the
/// readouts of the command-line tool and the report page give these two.
struct MetresAndFeet
{
    QString metres;   ///< "133.9"
    QString feet;     ///< "439.4"
};

/// A cursor distance at a Vp in metres and in feet.
MetresAndFeet metresAndFeet(double cursorDistance, double vp);

/// The worst-case error of a distance between two points read off the
/// samples, in the unit of the factor. Each point stands within half a sample
/// of the true one, so the two together within one sample step (unit factor
/// times 2 times Vp); a Vp known only to within vpError adds vpError / Vp of
/// the distance.
double distanceError(double unitFactor, double cursorDistance, double vp, double vpError);

/// A distance between two points in both units, each with its worst-case
/// error, one decimal each; the errors rounded up.
struct DistanceWithError
{
    MetresAndFeet distance;   ///< "133.9", "439.4"
    MetresAndFeet error;      ///< "3.8", "12.3"

    QString metresText() const;   ///< "133.9 m ± 3.8 m"
    QString feetText() const;     ///< "439.4 ft ± 12.3 ft"
};

/// A cursor distance at a Vp known to within vpError, in metres and in feet.
DistanceWithError distanceWithError(double cursorDistance, double vp, double vpError);

/// An error rounded up to four decimals, so a figure shown or kept never
/// claims more than is known.
double errorToFourDecimals(double error);

/// An error as a distance is shown, one decimal, rounded up for the same
/// reason: 3.72 gives "3.8".
QString errorText(double error);

/// A Vp outside `low` to `high` with as few decimals as show it outside,
/// two at least: 0.39996 against 0.4 gives "0.39996", not "0.400".
QString vpOutsideText(double vp, double low, double high);

/// A Vp stored in thousandths as the velocity box shows it: 550 gives "0.55",
/// 1000 gives "1".
QString vpText(double thousandths);

/// The Vp the panel reads from the Velocity box's text: a point is the
/// decimal separator, and text that is not a finite number reads 0.
double typedVp(const QString &boxText);

/// The Vps the program computes with: what the Velocity box and --vp take.
constexpr double lowestVp = 0.01;
constexpr double highestVp = 1.0;
/// The Vps a real cable has: none carries a pulse slower than 0.4 of the
/// speed of light, none faster than light. A Vp worked out from a length
/// outside these is a wrong length or a wrong reflection, not a cable.
constexpr double lowestCableVp = 0.4;
constexpr double highestCableVp = 1.0;

/// The two ranges as messages name them: "0.01 to 1", "0.4 to 1".
QString computedVpRange();
QString cableVpRange();

/// What the Velocity box warns of, beside the distance worked out with it.
struct VelocityNote
{
    enum Kind {
        None,       ///< a usable Vp, and the selected waveform's own if one is selected
        Unusable,   ///< not a number, a number with a decimal comma, or outside lowestVp to highestVp
        Differs     ///< usable, but the selected waveform was recorded at another Vp
    };
    Kind kind = None;
    QString text;   ///< the words for the box's tooltip; both warnings when both apply
};

/// The note for the box's text and the selected waveform's stored Vp in
/// thousandths, when a waveform is selected.
VelocityNote velocityNote(const QString &boxText, std::optional<int> recordedThousandths);

/// The panel's fault-type text: empty for NoFault and for any unknown value.
QString faultTypeText(JV_FaultTypes type);

} // namespace measurement

#endif
