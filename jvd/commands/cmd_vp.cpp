/*
 * Works out the Vp that makes the gap between a file's two stored cursors equal a known length,
 * prints it, and saves it as a named cable on request. cmdVp divides the length by the distance
 * the gap has at Vp 1.0 and rounds to two decimals; that rounded figure is then tested, printed
 * and saved. savedVpError is needed only for saving and measures against the same figure. Printing
 * comes before saving, so a failed save still leaves the Vp on standard output.
 */
#include "cableoptions.h"
#include "cli.h"
#include "commands.h"
#include "measurement.h"
#include "words.h"

#include <QDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>

using jvd::tr;

namespace {

/// How far the true Vp may lie from the one saved. Each cursor stands within
/// half a sample of its true point, so their gap is good to one sample, and
/// the Vp saved is the one printed, at two decimals: the widest of the Vps a
/// gap one sample shorter or longer gives, against the one saved. A gap of
/// one sample may be none at all, which no Vp bounds.
double savedVpError(double metres, double gap, double saved)
{
    const double sample = measurement::cursorDistance(0.0, 1.0);
    // This return also keeps gap - sample above 0, so the division below cannot meet a zero
    // distance. The 1.0 is the same cap that the last line puts on wider gaps.
    if (gap <= sample)
        return 1.0;
    double widest = 0.0;
    // Take 200 m over 50 samples, at 6 m a sample for Vp 1.0: the saved Vp is 0.67. A gap of 49
    // gives 0.6803 and one of 51 gives 0.6536, so the second is the widest, 0.0164 away. Measuring
    // from 0.67 and not from 0.6667 is what takes in the rounding.
    for (const double other : {gap - sample, gap + sample})
        widest = std::max(widest, std::abs(metres / measurement::distance(measurement::metresFactor, other, 1.0) - saved));
    return std::min(1.0, measurement::errorToFourDecimals(widest));
}

} // namespace

// The placeholders differ between the two long texts: in the first, %1 is the range the program
// computes with; in the last, %1 is the range of real cables and %2 the computed one.
cli::CommandHelp vpHelp()
{
    return {QStringLiteral("jvd vp FILE --length L [--save NAME [--z0 OHMS]]"),
            tr("Prints the Vp, with two decimals as the Velocity box takes it, that makes the\n"
               "distance between the file's two stored cursors equal the known length L. The\n"
               "cursors may stand in either order. Fails when the cursors coincide or when the\n"
               "result, at two decimals, lies outside %1, the Vps the program computes with.\n")
                .arg(measurement::computedVpRange()),
            {cli::lengthOption(),
             cableoptions::Save::option(QT_TRANSLATE_NOOP("jvd", "also save the Vp as the cable NAME, with its error, the\n"
                                                                 "length, the file and the date, for --cable NAME of the\n"
                                                                 "other commands (jvd cables lists them); a cable of that\n"
                                                                 "name is replaced")),
             cableoptions::Save::z0Option()},
            tr("\n"
               "The saved Vp is the one printed. Its error comes from the cursors: each stands\n"
               "within half a sample of the true point, so the gap between them is good to one\n"
               "sample; the error is the furthest the Vp of a gap one sample shorter or longer\n"
               "lies from the printed Vp, rounded up to four decimals, so it also covers the\n"
               "rounding to two decimals. What was saved is said on standard error; standard\n"
               "output holds the Vp alone either way, also when it could not be saved. A Vp\n"
               "outside %1, what a real cable has, is printed but not saved: the length\n"
               "or the cursors are wrong.\n"
               "\n"
               "Exit codes:\n"
               "  0  the Vp was printed (and saved, with --save)\n"
               "  1  the file could not be read, its cursors coincide, the Vp lies outside\n"
               "     %2, or the cable could not be saved\n"
               "  2  a wrong option or value\n"
               "  3  with --save, the Vp lies outside %1, what a real cable has: it is\n"
               "     printed, nothing is saved\n")
                .arg(measurement::cableVpRange(), measurement::computedVpRange())};
}

int cmdVp(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const cli::Invocation call(vpHelp(), arguments, out, err);
    if (const auto stop = call.stop())
        return *stop;
    const QStringList files = call.operands();
    if (files.size() != 1)
        return call.usageError(tr("give exactly one waveform file"));
    double metres = 0.0;
    if (const auto stop = call.readLength(&metres))
        return *stop;
    // The name is checked before the file is loaded, so a refused name ends the command with no Vp
    // printed.
    const cableoptions::Save save(call);
    if (const auto stop = save.checkName())
        return *stop;

    cli::Waveform waveform;
    if (!cli::loadWaveform(files.first(), &waveform, err))
        return ExitFileError;
    const recordcodec::DecodedRecord &record = waveform.record;
    const QString name = QDir::toNativeSeparators(waveform.path);
    // abs lets the cursors stand in either order: 20 and 70 give the same gap as 70 and 20. A gap
    // of 0 has to leave just below, because the Vp is a division by it.
    const double gap = std::abs(measurement::cursorDistance(record.cursor1, record.cursor2));
    if (gap == 0.0) {
        cli::report(tr("%1: both cursors stand at sample %2, so no Vp gives a length")
                        .arg(name, QString::number(record.cursor1)), err);
        return ExitFileError;
    }
    // The distance at Vp 1.0 between the cursors; the Vp scales it to the length.
    const double vp = metres / measurement::distance(measurement::metresFactor, gap, 1.0);
    const QString text = QString::number(vp, 'f', 2);
    // Read back from the printed text, so the range test and the saved value use exactly what the
    // user sees: 0.6667 is tested as 0.67. The message below gets the unrounded Vp.
    const double rounded = text.toDouble();
    if (rounded < measurement::lowestVp || rounded > measurement::highestVp) {
        cli::report(tr("%1: a length of %2 between samples %3 and %4 needs Vp %5, outside %6, the Vps the program "
                       "computes with")
                        .arg(name, call.givenLength(), QString::number(record.cursor1),
                             QString::number(record.cursor2),
                             measurement::vpOutsideText(vp, measurement::lowestVp, measurement::highestVp),
                             measurement::computedVpRange()),
                    err);
        return ExitFileError;
    }
    // The Vp is worked out whatever becomes of saving it.
    out << text << '\n';
    // Flushed before keep runs, so the Vp is out ahead of whatever saving reports on standard
    // error.
    out.flush();
    if (!save.asked())
        return ExitSuccess;
    return save.keep(rounded, savedVpError(metres, gap, rounded), metres, {waveform.path});
}
