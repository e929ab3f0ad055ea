/*
 * Builds a waveform's CSV table completely in memory, then sends it to standard output or to the
 * file given with -o. The record and its Vp come from one shared loader, so the table's code does
 * no option handling of its own.
 */
#include "cableoptions.h"
#include "checkedwriter.h"
#include "cli.h"
#include "commands.h"
#include "measurement.h"
#include "words.h"

#include <QDir>
#include <QTextStream>

using jvd::tr;

namespace {

const QString outputOption = QStringLiteral("output");

} // namespace

cli::CommandHelp csvHelp()
{
    return {QStringLiteral("jvd csv FILE [-o OUT] [--vp V | --cable NAME]"),
            tr("Writes the waveform's samples as CSV, one row per sample under the header\n"
               "sample,amplitude,distance_m,distance_ft. The distance of sample k is measured\n"
               "from the first stored cursor, the instrument's zero point: unit factor times\n"
               "2 x (k - cursor 1) times Vp, negative before the cursor, with one decimal.\n"),
            {{{QStringLiteral("o"), outputOption}, QStringLiteral("OUT"),
              QT_TRANSLATE_NOOP("jvd", "write to the file OUT instead of standard output; an\n"
                                       "existing OUT is replaced only by a complete file")},
             cli::vpOption(QT_TRANSLATE_NOOP("jvd", "Vp from %1 instead of the one stored in the file")),
             cableoptions::cableOption(false)},
            QString()};
}

namespace {

QByteArray csvBytes(const recordcodec::DecodedRecord &record, double vp)
{
    // A record without samples still yields this header line, so the output is never empty.
    QByteArray csv = "sample,amplitude,distance_m,distance_ft\n";
    for (int k = 0; k < record.samples.size(); ++k) {
        // The first cursor is the zero point, so earlier samples come out negative: with cursor 1
        // at 100, sample 90 lies 10 samples before zero.
        const measurement::MetresAndFeet distance =
            measurement::metresAndFeet(measurement::cursorDistance(record.cursor1, k), vp);
        const QString row = QStringLiteral("%1,%2,%3,%4\n")
            .arg(QString::number(k), QString::number(record.samples.at(k)), distance.metres, distance.feet);
        csv += row.toLatin1();
    }
    return csv;
}

} // namespace

int cmdCsv(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const cli::Invocation call(csvHelp(), arguments, out, err);
    if (const auto stop = call.stop())
        return *stop;
    cli::Waveform waveform;
    double vp = 0.0;
    // Both waveform and vp are filled here; a returned value is the exit code, and nothing has
    // been written by then.
    if (const auto stop = cableoptions::loadSingleWaveform(call, &waveform, &vp, err))
        return *stop;
    const QByteArray csv = csvBytes(waveform.record, vp);

    if (!call.isSet(outputOption)) {
        // Decoding as Latin-1 mirrors the toLatin1 in csvBytes, so the characters survive the
        // round trip unchanged.
        out << QString::fromLatin1(csv);
        out.flush();
        return ExitSuccess;
    }
    const QString path = call.value(outputOption);
    QString reason;
    if (!checkedwriter::writeFile(path, csv, &reason)) {
        cli::report(tr("could not write %1: %2").arg(QDir::toNativeSeparators(path), reason), err);
        return ExitFileError;
    }
    return ExitSuccess;
}
