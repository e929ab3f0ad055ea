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

/// A sampled pulse `shape` (sample j of it at j, linear between samples,
/// its area the sum of its samples) sent through the line of dispersion `a`
/// and arriving `delay` samples late (a fraction allowed): its samples
/// `from` to `to` − 1, divided by the pulse's area, so the whole of it, to
/// infinity, sums to 1.
QVector<double> dispersed(const QVector<double> &shape, double area, double a, double delay, int from, int to);

} // namespace skinline

#endif
