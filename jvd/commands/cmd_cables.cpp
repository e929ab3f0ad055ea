/*
 * Lists the cables held in the cable store, or removes one of them by name. Removal is handled
 * first and ends the command; otherwise the whole store is loaded and written as a JSON array or
 * as an aligned table. The data asked for goes to the output stream, while notices go to the error
 * stream, so that piped output holds nothing but cables. Store failures of either path go through
 * one helper, which supplies the exit code.
 */
#include "cableoptions.h"
#include "cablestore.h"
#include "cli.h"
#include "commands.h"
#include "words.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

#include <algorithm>

using jvd::tr;

namespace {

const QString jsonOption = QStringLiteral("json");
const QString removeOption = QStringLiteral("remove");

} // namespace

// Built anew at each call, because the closing text holds the store's path. The option table in it
// also drives the parsing in cmdCables, so an option has to be listed here to be accepted.
cli::CommandHelp cablesHelp()
{
    return {QStringLiteral("jvd cables [--json] | --remove NAME"),
            tr("Lists the cables saved with jvd vp --save NAME or jvd locate --save NAME, one\n"
               "line each under a heading: the name, the Vp, how far that Vp may be off, the\n"
               "known length it was worked out from, the characteristic impedance Z0 saved with\n"
               "--z0 (\"none\" without one), when it was saved (local time) and the waveform\n"
               "files it came from (two for jvd locate, one from each end).\n"
               "Any command that takes --vp takes --cable NAME for a saved cable's Vp, and the\n"
               "ones that take --z0 its Z0 for a short's resistance.\n"
               "Without saved cables it lists nothing and says so on standard error.\n"),
            {{{jsonOption}, QString(),
              QT_TRANSLATE_NOOP("jvd", "a JSON array instead, one object per cable with the keys\n"
                                       "name, vp, vp_error, length_m, z0_ohm (null without one),\n"
                                       "files (a list) and saved (ISO 8601, UTC), as the store holds\n"
                                       "them")},
             {{removeOption}, QStringLiteral("NAME"),
              QT_TRANSLATE_NOOP("jvd", "remove the cable NAME; the others stay as they were")}},
            tr("\n"
               "The cables are kept in %1,\n"
               "a JSON file one can read, written whole or not at all, so a failed write leaves\n"
               "the earlier file as it was. Names are matched exactly; they may hold spaces but\n"
               "no control characters, nor begin or end with a space.\n"
               "\n"
               "Exit codes:\n"
               "  0  listed, or removed\n"
               "  1  the store cannot be read or is damaged (its file is named, and it is not\n"
               "     written until it is mended or removed), or it could not be written\n"
               "  2  a wrong option or value, or no cable of that name is saved\n")
                .arg(QDir::toNativeSeparators(cablestore::path()))};
}

namespace {

// Up to six significant figures without trailing noughts: 0.66 stays "0.66" and 50.0 becomes "50".
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

// Works in two passes, since a column's width is known only after all its cells have been made:
// the first builds the rows as text and the second measures and prints them.
void writeTable(const QVector<cablestore::Calibration> &calibrations, QTextStream &out)
{
    // The heading is the first row, so it counts towards the widths and there is always a row to
    // take the column count from. Its cells must stay in the order of those appended below.
    QVector<QStringList> rows{{tr("cable"), tr("vp"), tr("vp error"), tr("length"), tr("z0"), tr("saved"),
                                 tr("from")}};
    for (const cablestore::Calibration &calibration : calibrations) {
        // The store's time is turned into local time for the reader; the JSON output leaves the
        // conversion to cablestore::toJson.
        rows.append({calibration.name, number(calibration.vp), number(calibration.vpError),
                     QString::number(calibration.lengthMetres, 'f', 1) + QStringLiteral(" m"),
                     calibration.z0 ? number(*calibration.z0) + QStringLiteral(" \u03a9") : tr("none"),
                     calibration.saved.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                     calibration.files.join(QLatin1String(", "))});
    }
    QVector<int> widths(rows.first().size(), 0);
    for (const QStringList &row : qAsConst(rows)) {
        for (int column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], int(row.at(column).size()));
    }
    for (const QStringList &row : qAsConst(rows)) {
        QString line;
        // Stops before the last column, which is written without padding so that lines do not end
        // in spaces.
        for (int column = 0; column + 1 < row.size(); ++column)
            line += row.at(column).leftJustified(widths.at(column)) + QLatin1String("  ");
        out << line << row.constLast() << '\n';
    }
}

} // namespace

int cmdCables(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const cli::Invocation call(cablesHelp(), arguments, out, err);
    if (const auto stop = call.stop())
        return *stop;
    // The stray words are repeated in the message, which helps when a cable name with a space was
    // given without quotes: --remove my cable leaves "cable" over.
    if (!call.operands().isEmpty())
        return call.usageError(tr("jvd cables takes no files: %1").arg(call.operands().join(QLatin1Char(' '))));

    if (call.isSet(removeOption)) {
        // The two options are refused together before the store is touched, so nothing has been
        // removed when this error appears.
        if (call.isSet(jsonOption))
            return call.usageError(tr("--remove lists nothing, so it takes no --json"));
        const QString name = call.value(removeOption);
        const cablestore::Outcome removed = cablestore::remove(name);
        if (!removed.ok())
            return cableoptions::storeFailure(call, removed);
        // Goes to the error stream: a removal produces no listing, and the output stream stays
        // empty.
        cli::report(tr("cable '%1' removed").arg(name), err);
        return ExitSuccess;
    }

    QVector<cablestore::Calibration> calibrations;
    const cablestore::Outcome loaded = cablestore::load(&calibrations);
    if (!loaded.ok())
        return cableoptions::storeFailure(call, loaded);
    // Tested before the empty case, so that --json with no cables still writes a valid, empty
    // array and no notice.
    if (call.isSet(jsonOption)) {
        QJsonArray array;
        for (const cablestore::Calibration &calibration : qAsConst(calibrations))
            array.append(cablestore::toJson(calibration));
        out << QString::fromUtf8(QJsonDocument(array).toJson());
    } else if (calibrations.isEmpty()) {
        // An empty store is not an error; the command still ends with ExitSuccess.
        cli::report(tr("no cables are saved (jvd vp FILE --length L --save NAME saves one)"), err);
    } else {
        writeTable(calibrations, out);
    }
    out.flush();
    return ExitSuccess;
}
