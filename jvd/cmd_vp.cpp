#include "argparse.h"
#include "cli.h"
#include "commands.h"
#include "measurement.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cmath>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("jvd", text);
}

} // namespace

cli::CommandHelp vpHelp()
{
    return {QStringLiteral("jvd vp FILE --length L"),
            tr("Prints the Vp, with two decimals as the Velocity box takes it, that makes the\n"
               "distance between the file's two stored cursors equal the known length L. The\n"
               "cursors may stand in either order. Fails when the cursors coincide or when the\n"
               "result, at two decimals, lies outside 0.01 to 1.\n"),
            {{{QStringLiteral("length")}, QStringLiteral("L"),
              QT_TRANSLATE_NOOP("jvd", "the length in metres or feet: 100m, 328ft; a bare number is metres")}},
            QString()};
}

int cmdVp(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QCommandLineParser parser;
    const QString lengthOption = QStringLiteral("length");
    const cli::CommandHelp usage = vpHelp();
    // "--length 135 m" reaches the program as three words; the unit goes with its number.
    if (const auto stop = cli::parse(parser, joinLengthUnit(arguments, lengthOption), usage, out, err))
        return *stop;
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        return cli::usageError(usage, tr("give exactly one waveform file"), err);
    if (!parser.isSet(lengthOption))
        return cli::usageError(usage, tr("no length given (--length)"), err);
    double metres = 0.0;
    QString reason;
    if (!parseLength(parser.value(lengthOption), &metres, &reason))
        return cli::usageError(usage, reason, err);

    cli::Waveform waveform;
    if (!cli::loadWaveform(files.first(), &waveform, err))
        return ExitFileError;
    const recordcodec::DecodedRecord &record = waveform.record;
    const QString name = QDir::toNativeSeparators(waveform.path);
    const double gap = std::abs(measurement::cursorDistance(record.cursor1, record.cursor2));
    if (gap == 0.0) {
        cli::report(tr("%1: both cursors stand at sample %2, so no Vp gives a length")
                        .arg(name).arg(record.cursor1), err);
        return ExitFileError;
    }
    // The distance at Vp 1.0 between the cursors; the Vp scales it to the length.
    const double vp = metres / measurement::distance(measurement::metresFactor, gap, 1.0);
    const QString text = QString::number(vp, 'f', 2);
    const double shown = text.toDouble();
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
