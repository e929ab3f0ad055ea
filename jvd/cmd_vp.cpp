/*
 * Works out the Vp at which the distance between a file's two stored cursors equals a length the
 * user knows. The arguments are checked first, then the file is loaded, and the length is divided
 * by the cursors' distance at Vp 1.0. Only the rounded Vp goes to the output stream; complaints go
 * to the error stream, so a script can take the output as a number.
 */
#include "argparse.h"
#include "cli.h"
#include "commands.h"
#include "measurement.h"
#include "words.h"

#include <QDir>
#include <QTextStream>

#include <cmath>

using jvd::tr;

namespace {

// Used by the help table, the joining of the unit and the look-ups alike, so that they cannot name
// different options.
const QString lengthOption = QStringLiteral("length");

} // namespace

cli::CommandHelp vpHelp()
{
    return {QStringLiteral("jvd vp FILE --length L"),
            tr("Prints the Vp, with two decimals as the Velocity box takes it, that makes the\n"
               "distance between the file's two stored cursors equal the known length L. The\n"
               "cursors may stand in either order. Fails when the cursors coincide or when the\n"
               "result, at two decimals, lies outside 0.01 to 1.\n"),
            {{{lengthOption}, QStringLiteral("L"),
              QT_TRANSLATE_NOOP("jvd", "the length in metres or feet: 100m, 328ft; a bare number is metres")}},
            QString()};
}

int cmdVp(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    // "--length 135 m" reaches the program as three words; the unit goes with its number.
    const cli::Invocation call(vpHelp(), joinLengthUnit(arguments, lengthOption), out, err);
    if (const auto stop = call.stop())
        return *stop;
    const QStringList files = call.operands();
    if (files.size() != 1)
        return call.usageError(tr("give exactly one waveform file"));
    if (!call.isSet(lengthOption))
        return call.usageError(tr("no length given (--length)"));
    double metres = 0.0;
    QString reason;
    // Parsed before the file is touched, so a bad length is a usage error even when the file is
    // unreadable too.
    if (!parseLength(call.value(lengthOption), &metres, &reason))
        return call.usageError(reason);

    cli::Waveform waveform;
    if (!cli::loadWaveform(files.first(), &waveform, err))
        return ExitFileError;
    const recordcodec::DecodedRecord &record = waveform.record;
    const QString name = QDir::toNativeSeparators(waveform.path);
    const double gap = std::abs(measurement::cursorDistance(record.cursor1, record.cursor2));
    // The gap is the divisor below, so coinciding cursors have to be turned away first.
    if (gap == 0.0) {
        cli::report(tr("%1: both cursors stand at sample %2, so no Vp gives a length")
                        .arg(name).arg(record.cursor1), err);
        return ExitFileError;
    }
    // The distance at Vp 1.0 between the cursors; the Vp scales it to the length.
    const double vp = metres / measurement::distance(measurement::metresFactor, gap, 1.0);
    const QString text = QString::number(vp, 'f', 2);
    const double shown = text.toDouble();
    // The range is tested on the rounded figure, the one that is printed: 1.004 shows as 1.00 and
    // passes, while 0.004 shows as 0.00 and is refused.
    if (shown < 0.01 || shown > 1.0) {
        cli::report(tr("%1: a length of %2 m between samples %3 and %4 needs Vp %5, outside 0.01 to 1")
                        .arg(name, QString::number(metres, 'g', 6))
                        .arg(record.cursor1).arg(record.cursor2)
                        .arg(QString::number(vp, 'g', 3)), err);
        return ExitFileError;
    }
    out << text << '\n';
    out.flush();
    return ExitSuccess;
}
