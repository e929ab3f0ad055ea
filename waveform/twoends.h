#ifndef TWOENDS_H
#define TWOENDS_H

#include "measurement.h"
#include "reflections.h"

#include <QVector>

#include <optional>

/// A fault located from both ends of a cable of known length. The fault's
/// reflection stands gA samples past the launch pulse seen from end A and gB
/// seen from end B, so it lies at L × gA / (gA + gB) from A whatever the Vp,
/// and the two traces together give the cable's Vp: L is the distance of
/// gA + gB samples.
namespace twoends {

/// How far a sample asked for may lie from the onset of the reflection it names.
constexpr int reachSamples = 3;

/// What one trace gives.
struct Side
{
    int launch = -1;          ///< onset of the launch pulse; -1 when the trace has none
    int fault = -1;           ///< onset of the reflection taken as the fault; -1 when none
    reflections::Polarity polarity = reflections::Polarity::Up;
    double size = 0.0;        ///< the fault's size against the launch pulse
    int farEnd = -1;          ///< onset of the largest reflection past the fault, taken as the cable's far end; -1 when none
    QVector<int> onsets;      ///< every reflection of its own past the launch pulse, for naming

    int gap() const { return fault - launch; }
};

enum class Trouble {
    NoLaunch,           ///< the side's trace has no launch pulse
    NoReflection,       ///< the side's trace shows no reflection past its launch pulse
    NoReflectionAt,     ///< no reflection starts within reachSamples of the sample asked for
    OppositePolarity,   ///< an open from one end and a short from the other
    VpOutOfRange,       ///< the implied Vp lies outside what a real cable has
    FarEndMisfit,       ///< the side sees the far end at a gap that does not fit the length
    SameTrace           ///< both sides hold the same samples: one trace, not the two ends
};

/// One reason the two ends do not give one fault.
struct Finding
{
    Trouble trouble;
    int side = -1;            ///< 0 for A, 1 for B, -1 for both
};

struct Location
{
    Side a;
    Side b;
    double lengthMetres = 0.0;
    double fromA = 0.0;       ///< metres; fromA + fromB is the length
    double fromB = 0.0;
    /// The worst-case error of each distance, in metres: the onsets alone
    /// (each within half a sample), so one sample step at the implied Vp.
    double error = 0.0;
    double vp = 0.0;          ///< the Vp the two traces imply
    double vpError = 0.0;     ///< its worst-case error, from the same onsets
    int farEndTolerance = 0;  ///< samples the far end may lie off the length
    QVector<Finding> findings;

    /// Both faults found, so the distances and the Vp stand (they may still disagree).
    bool located() const { return a.gap() > 0 && b.gap() > 0 && a.launch >= 0 && b.launch >= 0; }
    bool agree() const { return located() && findings.isEmpty(); }
};

/// A location's figures rounded as they are printed, one decimal each, in
/// metres and in feet; the two rounded distances add up to the rounded length.
struct Rounded
{
    measurement::MetresAndFeet length;
    measurement::MetresAndFeet fromA;
    measurement::MetresAndFeet fromB;
    measurement::MetresAndFeet error;   ///< rounded up to a tenth
    QString vp;                 ///< four decimals: "0.6600"
    QString vpError;            ///< rounded up to four decimals, covering the Vp's own rounding: "0.0052"
};
Rounded rounded(const Location &location);

/// Locates the fault on a cable of `lengthMetres` from its traces taken at
/// end A and end B. The fault is, in each trace, the first reflection past
/// the launch pulse that is not an echo, or the reflection that starts
/// nearest the sample given for that side. Two traces with the same samples
/// are one trace given twice, which would put any fault at L / 2: nothing is
/// located then.
Location locate(const QVector<quint16> &a, const QVector<quint16> &b, double lengthMetres,
                std::optional<int> atA = std::nullopt, std::optional<int> atB = std::nullopt);

} // namespace twoends

#endif
