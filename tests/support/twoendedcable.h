#ifndef TWOENDEDCABLE_H
#define TWOENDEDCABLE_H

#include "traceshape.h"

#include <QString>
#include <QVector>

/// A cable with one fault, seen from both of its ends, for the tests of
/// two-ended location: its traces made by the project's trace shapes.
namespace cabletest {

/// Vp 0.66, the far end open, the fault `delay` samples from end A on a
/// cable `span` samples long, and `splices`: weak shorts at these delays
/// from end A.
struct Cable
{
    double vp = 0.66;
    int span = 300;
    int delay = 120;
    double gammaA = -0.9;   ///< the fault as end A sees it
    double gammaB = -0.9;   ///< and as end B does
    QVector<int> splices;
    double farEnd = 1.0;    ///< the far end's reflection coefficient, 0 for none

    double step() const { return 6.0 * vp; }
    double length() const { return span * step(); }
    double fault() const { return delay * step(); }

    /// What the instrument at end 0 (A) or end 1 (B) records.
    traceshape::Scene scene(int end) const;
    QVector<quint16> trace(int end) const;

    /// Writes the trace of `end` as a waveform file in `folder` with this
    /// stored Vp (thousandths) and title; its path, empty when it could not
    /// be written.
    QString writeFile(int end, const QString &folder, const QString &fileName, quint16 storedVp,
                      const QString &title) const;
};

/// The samples of a rendered scene.
QVector<quint16> traceOf(const traceshape::Scene &scene);

} // namespace cabletest

#endif
