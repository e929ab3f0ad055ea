#ifndef SAMPLEFILES_H
#define SAMPLEFILES_H

#include "reflections.h"

#include <QString>
#include <QVector>

/// The sample waveforms in samples/ with the figures samples/README.md gives
/// for them, one table for every test that reads them.
namespace samplefiles {

/// A reflection the sample's cable makes.
struct Reflection
{
    int sample;                     ///< where it starts
    reflections::Polarity polarity;
    double metres;                  ///< its true distance on the cable
};

struct Sample
{
    QString file;       ///< "short-135m.jvd"
    QString kind;       ///< a short name for a test row: "short"
    QString title;
    double vp;          ///< as stored
    QString fault;      ///< the stored fault type as the panel names it
    int faultCode;
    int cursor1;        ///< on the launch pulse
    int cursor2;        ///< on the first reflection
    QString metres;     ///< the cursors' distance at the stored Vp, one decimal, as the panel shows it
    QString feet;
    /// The fault (or a good cable's far end); a resistive short's open far end after it.
    QVector<Reflection> reflections;
};

/// All five, in the README's order.
const QVector<Sample> &all();

/// The sample of this kind ("open", "short", "resistive", "good", "dead short").
const Sample &ofKind(const QString &kind);

/// Where a file of samples/ is.
QString path(const QString &file);

} // namespace samplefiles

#endif
