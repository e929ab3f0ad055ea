#ifndef SKINLINE_H
#define SKINLINE_H

#include <QVector>

/// A cable whose loss is its conductors' skin effect, as a pulse meets it on
/// its way to a discontinuity and back: the transfer exp(−a·√(jω)), ω in
/// radians a sample, minimum phase and of unit gain at DC. The further the
/// pulse went, the larger `a` (it grows with the distance), and the lower,
/// wider and longer-tailed it comes back, its area kept. Its impulse response
/// is a / (2√π t^1.5) · exp(−a² / 4t) for t samples after the pulse would
/// have arrived without the line.
namespace skinline {

/// The line's response to a unit ramp at t = 0, integrated twice from its
/// impulse response: (t + a²/2) erfc(a / 2√t) − a √(t/π) exp(−a² / 4t);
/// t without dispersion, 0 before t = 0.
double rampResponse(double a, double t);

/// A pulse straight between knots on a grid of `perSample` steps a sample
/// that begins `start` samples (a fraction allowed) after the time it is
/// placed at: the steps from there where its slope changes, and by how much.
/// It rests at 0 before its first knot and after its last.
struct Polyline
{
    double start = 0.0;
    int perSample = 1;
    QVector<int> at;
    QVector<double> change;
    double area = 0.0;
};

/// The polyline through the points (`at` steps of the grid, `value`), in
/// order of `at`, none before another; the first and last values are 0.
Polyline polyline(double start, int perSample, const QVector<int> &at, const QVector<double> &value);

/// `pulse` sent through the line of dispersion `a`, placed `delay` samples
/// late (a fraction allowed): its samples `from` to `to` − 1, divided by the
/// pulse's area, so the whole of it, to infinity, sums to 1.
QVector<double> dispersed(const Polyline &pulse, double a, double delay, int from, int to);

} // namespace skinline

#endif
