#ifndef FAULTKIND_H
#define FAULTKIND_H

#include <QString>

#include <optional>

/// What a reflection says of the discontinuity that sent it back: its kind in
/// the instrument's own classes, read from its reflection coefficient rho
/// (−1 a dead short, 0 no change, +1 an open), and for a shunt fault its
/// resistance when the cable's characteristic impedance Z0 is known.
namespace faultkind {

enum class Kind {
    DeadShort,       ///< rho ≤ −0.89: a shunt below 0.06 × Z0
    Short,           ///< −0.89 < rho ≤ −0.3
    ResistiveShort,  ///< −0.3 < rho < −0.03
    Minor,           ///< |rho| ≤ 0.03: a splice or joint, not a fault
    PartialOpen,     ///< 0.03 < rho < 0.5: a high-resistance joint
    Open             ///< rho ≥ 0.5
};

/// The kind a reflection of coefficient `rho` shows, judged on rho to two
/// decimals as it is printed, so the kind always fits the figure beside it.
/// A bound belongs to the graver kind beside it; ±0.03 still count as minor.
Kind classify(double rho);

/// The kind as the tool writes it: "dead short", "short", "resistive short",
/// "minor", "partial open", "open". Untranslated, as JSON carries it.
QString name(Kind kind);

/// Dead short, short and resistive short: a shunt across the line.
bool isShunt(Kind kind);

/// A fault's resistance and the range its rho's error allows, in ohms.
struct Resistance
{
    double ohms = 0.0;
    double lowest = 0.0;
    /// Empty when rho + error reaches 0, where a shunt can be as high as it likes.
    std::optional<double> highest;
};

/// The shunt across a line that goes on, R = Z0 × (−1/rho − 1) / 2, for the
/// three shunt kinds; rho below −1 counts as −1 (0 Ω). Empty for any other
/// kind, and when `z0` is not above 0.
std::optional<Resistance> shuntResistance(double rho, double rhoError, double z0);

} // namespace faultkind

#endif
