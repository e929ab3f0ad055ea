/*
 * Keeps the expected figures of the sample waveforms in one constant table, which tests walk whole
 * through all() or search by kind through ofKind(); path() leads from a table entry's file name to
 * the file itself.
 */
#include "samplefiles.h"

#include <QDir>

namespace samplefiles {

using reflections::Polarity;

const QVector<Sample> &all()
{
    // Built on the first call and kept, so references into it stay valid. In each row cursor2
    // equals the first reflection's sample, and `metres` fits (cursor2 - cursor1) * vp * 6: for
    // the open cable 104 * 0.67 * 6 = 418.08, shown as 418.1 beside a true 420.
    static const QVector<Sample> samples = {
        {QStringLiteral("open-420m.jvd"), QStringLiteral("open"), QStringLiteral("Feeder 3 open at 420 m"), 0.67,
         QStringLiteral("Open"), 1, 8, 112, QStringLiteral("418.1"), QStringLiteral("1371.7"),
         {{112, Polarity::Up, 420.0}}},
        {QStringLiteral("short-135m.jvd"), QStringLiteral("short"), QStringLiteral("Pump house supply short at 135 m"),
         0.62, QStringLiteral("Short"), 2, 8, 44, QStringLiteral("133.9"), QStringLiteral("439.4"),
         {{44, Polarity::Down, 135.0}}},
        {QStringLiteral("resistive-880m.jvd"), QStringLiteral("resistive"),
         QStringLiteral("Street lighting loop 7 resistive short at 880 m"), 0.69, QStringLiteral("Resistive Short"),
         4, 8, 221, QStringLiteral("881.8"), QStringLiteral("2893.3"),
         {{221, Polarity::Down, 880.0}, {298, Polarity::Up, 1200.0}}},
        {QStringLiteral("good-1450m.jvd"), QStringLiteral("good"),
         QStringLiteral("Telephone pair 12/13 good, end at 1450 m"), 0.66, QStringLiteral("none"), 3, 8, 374,
         QStringLiteral("1449.4"), QStringLiteral("4755.4"), {{374, Polarity::Up, 1450.0}}},
        {QStringLiteral("deadshort-610m.jvd"), QStringLiteral("dead short"),
         QStringLiteral("Well pump drop dead short at 610 m"), 0.56, QStringLiteral("Dead Short"), 0, 8, 190,
         QStringLiteral("611.5"), QStringLiteral("2006.4"), {{190, Polarity::Down, 610.0}}},
    };
    return samples;
}

const Sample &ofKind(const QString &kind)
{
    for (const Sample &sample : all()) {
        if (sample.kind == kind)
            return sample;
    }
    // An unknown kind yields an entry with empty texts, zero numbers and no reflections, static so
    // that the returned reference outlives the call.
    static const Sample none{};
    return none;
}

QString path(const QString &file)
{
    return QDir(QStringLiteral(JORVEL_SAMPLES_DIR)).filePath(file);
}

} // namespace samplefiles
