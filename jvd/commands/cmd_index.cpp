/*
 * Builds one HTML page with a row for each waveform file in a folder, optionally compared with a
 * second folder. The options are checked first and copied into one read-only Settings, then the
 * rows are laid out in display order, and a thread pool fills them, a task per file. Each task
 * loads and decodes its file, finds the reflections once and uses them for both the description
 * and the comparison. After the pool has finished, the main thread reports the files that failed
 * and writes the page. An unreadable file changes the exit code but does not keep the page from
 * being written.
 */
#include "cableoptions.h"
#include "checkedwriter.h"
#include "cli.h"
#include "commands.h"
#include "comparison.h"
#include "faultwords.h"
#include "indexpage.h"
#include "jvdfile.h"
#include "measurement.h"
#include "reflections.h"
#include "registerfiles.h"
#include "words.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QThreadPool>

using jvd::tr;

namespace {

const QString outputOption = QStringLiteral("output");
const QString baselineOption = QStringLiteral("baseline");

} // namespace

cli::CommandHelp indexHelp()
{
    return {QStringLiteral("jvd index DIR [-o PAGE] [--baseline DIR2] [--vp V | --cable NAME] [--vp-error E] [--z0 OHMS]"),
            tr("Writes one HTML page that shows every waveform file (*.jvd) of the folder DIR:\n"
               "a small picture of each trace with its two stored cursors, the file's name\n"
               "linked to the file, its title and fault type, the stored cursors' distance in\n"
               "metres and feet with its worst-case error, the first reflection found in the\n"
               "trace with its distance, and the file's date; under the fault type, the first\n"
               "fault the trace shows (not an echo, not minor) with its kind, sample and rho,\n"
               "and for a short its resistance when the cable's Z0 is known, as jvd\n"
               "reflections gives them. The files jvd fetch writes come\n"
               "in the order of their registers (vol1 to vol8, then nv001 to nv255), any other\n"
               "files after them by name. The page needs no server, no network and nothing from\n"
               "outside itself, so it opens from a stick or a mail; a click on a column's\n"
               "heading sorts the rows by that column. A file that cannot be read gets a row\n"
               "saying why and is named on standard error; the others are still shown. An\n"
               "existing page is replaced only by a complete new one.\n"),
            {{{QStringLiteral("o"), outputOption}, QStringLiteral("PAGE"),
              QT_TRANSLATE_NOOP("jvd", "write the page to PAGE, not DIR/index.html; its links\n"
                                       "lead from where PAGE is to the files")},
             {{baselineOption}, QStringLiteral("DIR2"),
              QT_TRANSLATE_NOOP("jvd", "compare each file with the file of the same name in\n"
                                       "DIR2, as jvd compare does: each row is marked with its\n"
                                       "result, the changed ones come first and list their\n"
                                       "changes")},
             cli::vpOption(QT_TRANSLATE_NOOP("jvd", "the Vp for the distances (%1); without it each\n"
                                                   "file's stored Vp, as the Velocity box shows it")),
             cableoptions::cableOption(true),
             cli::vpErrorOption(),
             cli::z0Option(QT_TRANSLATE_NOOP("jvd", "the cables' characteristic impedance in ohms (above 0, at\n"
                                                    "most 10000) for each short's resistance; without it the\n"
                                                    "Z0 saved with --cable NAME, if any"))},
            QString()};
}

namespace {

// The options that apply to the whole run. The worker tasks share one instance by reference
// without a lock, which works because it is complete before the pool starts and is not written
// afterwards.
struct Settings
{
    // When false, vp is not used and the Vp stored in each file applies instead.
    bool vpGiven = false;
    double vp = 0.0;
    double vpError = 0.0;
    // Empty when no impedance is known; the rows then show a fault without a resistance.
    std::optional<double> z0;
};

// Both the row's distances and its list of changes take their Vp from here, so the two cannot use
// different values for the same file.
double vpFor(const recordcodec::DecodedRecord &record, const Settings &settings)
{
    return settings.vpGiven ? settings.vp : cli::storedVp(record);
}

QString polarityText(reflections::Polarity polarity)
{
    return polarity == reflections::Polarity::Up ? tr("up") : tr("down");
}

/// The row of a readable file: everything the page shows of it.
void describe(const recordcodec::DecodedRecord &record, const QVector<reflections::Event> &events,
              const QString &title, const Settings &settings, indexpage::Row *row)
{
    // This runs inside a worker task: it may write to the given row and nothing else that is
    // shared.
    const double vp = vpFor(record, settings);
    row->title = jvdfile::oneLine(title);
    row->fault = measurement::faultTypeText(record.faultType);
    if (row->fault.isEmpty())
        row->fault = tr("none");
    row->samples = record.samples;
    row->cursor1 = record.cursor1;
    row->cursor2 = record.cursor2;
    const double gap = measurement::cursorDistance(record.cursor1, record.cursor2);
    const measurement::DistanceWithError distance = measurement::distanceWithError(gap, vp, settings.vpError);
    row->distanceMetres = distance.metresText();
    row->distanceFeet = distance.feetText();
    // The key keeps the distance as a number beside its formatted texts, because sorting the texts
    // would put "100.0" before "20.0".
    row->distanceKey = measurement::distance(measurement::metresFactor, gap, vp);

    // A trace without a fault leaves the three traceFault fields as they were. The resistance
    // needs two things: a known Z0 and a result from shuntResistance, which can be empty;
    // otherwise the kind and the detail stand alone.
    if (const auto fault = faultwords::firstFault(events)) {
        row->traceFault = faultkind::name(faultkind::classify(fault->rho));
        if (settings.z0) {
            if (const auto resistance = faultkind::shuntResistance(fault->rho, fault->rhoError, *settings.z0))
                row->traceFaultOhms = faultwords::resistanceText(*resistance);
        }
        row->traceFaultDetail =
            tr("sample %1, rho %2").arg(QString::number(fault->sample), faultwords::rhoText(fault->rho, fault->rhoError));
    }
    const QVector<reflections::Event> own = reflections::ownReflections(events);
    // Below this return only the reflection fields are filled. A new field that does not depend on
    // a reflection has to be set above it, or rows without one would lack it.
    if (own.isEmpty())
        return;
    const reflections::Event &first = own.first();
    // The reach starts at the trace's first event, not at the stored cursor used for the row's
    // other distance. With the first event at sample 20 and the reflection at 120, the span
    // measured is 20 to 120, wherever the cursors stand.
    const double reach = measurement::cursorDistance(events.first().sample, first.sample);
    const measurement::DistanceWithError found = measurement::distanceWithError(reach, vp, settings.vpError);
    row->reflectionMetres = found.metresText();
    row->reflectionFeet = found.feetText();
    row->reflectionDetail = tr("sample %1, %2, size %3")
                                .arg(QString::number(first.sample), polarityText(first.polarity),
                                     QString::number(first.size, 'f', 2));
    row->reflectionKey = measurement::distance(measurement::metresFactor, reach, vp);
}

/// The row's mark and changes against the baseline folder's file of the
/// same name, worded as jvd compare words them.
void compareWithBaseline(const recordcodec::DecodedRecord &record, const QVector<reflections::Event> &events,
                         const Settings &settings, const QString &baselinePath, indexpage::Row *row)
{
    // Changed is set in advance so that the early returns below, for a missing, unreadable or
    // unalignable baseline, mark the row as changed with a reason. It is taken back at one place,
    // after a comparison that aligned and found no change.
    row->baseline = indexpage::Baseline::Changed;
    if (!QFileInfo(baselinePath).isFile()) {
        row->changes.append(tr("not in the baseline folder"));
        return;
    }
    const jvdfile::Loaded loaded = jvdfile::load(baselinePath);
    if (loaded.error != jvdfile::LoadError::None) {
        // The message names just the file, since the text in front of it already says that it is
        // the baseline's.
        row->changes.append(tr("the baseline's file cannot be read: %1")
                                .arg(jvdfile::loadErrorMessage(QFileInfo(baselinePath).fileName(), loaded)));
        return;
    }
    const recordcodec::DecodedRecord earlier = recordcodec::decodeRecord(loaded.contents.rawText);
    // The older trace goes first and the current one second. The current trace's events were found
    // by the caller, so just the baseline's have to be computed here.
    const comparison::Result result =
        comparison::compare(earlier.samples, record.samples, reflections::findEvents(earlier.samples), events);
    if (!result.aligned) {
        // As jvd compare says it, for each trace that lacks one.
        if (result.baselineLaunch < 0)
            row->changes.append(tr("the baseline's file: no launch pulse to align on"));
        // Separate tests, not an else: when both traces lack a launch pulse, the row lists both
        // messages.
        if (result.currentLaunch < 0)
            row->changes.append(tr("no launch pulse to align on"));
        return;
    }
    // The verdict is stored before the test for changes, so an unchanged row carries one too.
    row->verdict = comparison::verdictText(result);
    if (!result.changed()) {
        row->baseline = indexpage::Baseline::Unchanged;
        return;
    }
    // The rows hold the kind of change as text, so the filter compares texts. It works as long as
    // both take their wording from the same place; a different wording in one would let unchanged
    // reflections into the list.
    const QString unchanged = comparison::changeName(comparison::Change::Unchanged);
    // Distances of changes use the current file's Vp, not the baseline's, when none was given on
    // the command line.
    for (const comparison::Row &change : comparison::rows(result, vpFor(record, settings), settings.vpError)) {
        if (change.change != unchanged)
            row->changes.append(tr("%1 (%2): %3").arg(change.change, change.polarity, change.metres));
    }
}

} // namespace

int cmdIndex(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const cli::Invocation call(indexHelp(), arguments, out, err);
    if (const auto stop = call.stop())
        return *stop;
    const QStringList folders = call.operands();
    if (folders.size() != 1)
        return call.usageError(tr("give exactly one folder"));
    cableoptions::GivenVp given;
    if (const auto stop = cableoptions::readVp(call, &given))
        return *stop;
    Settings settings;
    settings.vpGiven = given.given;
    settings.vp = given.vp;
    settings.vpError = given.vpError;
    settings.z0 = given.z0;

    const QDir folder(folders.first());
    if (!QFileInfo(folder.path()).isDir()) {
        cli::report(tr("%1 is not a folder").arg(QDir::toNativeSeparators(folder.path())), err);
        return ExitFileError;
    }
    // A path given with -o is taken relative to the working directory, while the default page lies
    // inside the indexed folder.
    const QString output = call.isSet(outputOption) ? call.value(outputOption)
                                                      : folder.filePath(QStringLiteral("index.html"));
    // Links are written relative to this folder, not to the working directory, so they keep
    // working when page and files are moved together.
    const QDir pageFolder = QFileInfo(output).absoluteDir();
    const bool compared = call.isSet(baselineOption);
    // An empty path makes a QDir of the working directory, not an invalid one. Code below
    // therefore has to ask compared, and not the QDir, whether there is a baseline.
    const QDir baseline(compared ? call.value(baselineOption) : QString());
    if (compared && !QFileInfo(baseline.path()).isDir()) {
        cli::report(tr("%1 is not a folder").arg(QDir::toNativeSeparators(baseline.path())), err);
        return ExitFileError;
    }

    indexpage::Page page;
    page.folder = QDir::toNativeSeparators(folder.absolutePath());
    // The two literals are joined at compile time, so JORVEL_VERSION has to expand to a string
    // literal.
    page.program = QStringLiteral("jvd " JORVEL_VERSION);
    const QStringList names =
        registerfiles::archiveOrder(folder.entryList({QStringLiteral("*.jvd")}, QDir::Files));
    // All rows exist before a task starts, and row i belongs to names[i]. The page's order is thus
    // fixed here and does not depend on which task finishes first.
    page.rows.resize(names.size());
    QStringList paths, baselinePaths;
    for (int i = 0; i < names.size(); ++i) {
        indexpage::Row &row = page.rows[i];
        row.fileName = names.at(i);
        // With the page at /a/page.html and a file at /a/traces/vol1.jvd, the link becomes
        // traces/vol1.jvd.
        row.link = pageFolder.relativeFilePath(folder.absoluteFilePath(names.at(i)));
        paths.append(folder.filePath(names.at(i)));
        // The empty entry keeps this list in step with names and tells the task to skip the
        // comparison.
        baselinePaths.append(compared ? baseline.filePath(names.at(i)) : QString());
    }
    if (compared) {
        page.baselineFolder = QDir::toNativeSeparators(baseline.absolutePath());
        // Baseline files without a counterpart get no row, so their names are collected
        // separately.
        for (const QString &name : registerfiles::archiveOrder(baseline.entryList({QStringLiteral("*.jvd")}, QDir::Files))) {
            if (!names.contains(name))
                page.onlyInBaseline.append(name);
        }
    }
    // One slot per file; a slot that is still empty after the pool has finished means the file was
    // read.
    QVector<QString> problems(names.size());
    // Finding the reflections takes most of the time, so the files are read
    // on every core at once; each task fills only its own row and message.
    indexpage::Row *const rows = page.rows.data();
    // Both pointers are taken once, before the tasks start: data() on a non-const QVector may
    // detach it, which must not happen in several threads at once. They stay valid because neither
    // container is resized while the pool runs.
    QString *const messages = problems.data();
    QThreadPool pool;
    for (int i = 0; i < names.size(); ++i) {
        // The captured references point to locals of cmdIndex, so the function must not return
        // before waitForDone. The lists are read with at(), which does not detach them.
        pool.start([&settings, &paths, &baselinePaths, rows, messages, i] {
            indexpage::Row &row = rows[i];
            const QString &path = paths.at(i);
            // Set before loading, so the row of an unreadable file has its date too.
            row.modified = QFileInfo(path).lastModified();
            const jvdfile::Loaded loaded = jvdfile::load(path);
            if (loaded.error == jvdfile::LoadError::None) {
                const recordcodec::DecodedRecord record = recordcodec::decodeRecord(loaded.contents.rawText);
                // The fit is the costly part: once a trace, for its row and its comparison.
                const QVector<reflections::Event> events = reflections::findEvents(record.samples);
                describe(record, events, loaded.contents.title, settings, &row);
                if (!baselinePaths.at(i).isEmpty())
                    compareWithBaseline(record, events, settings, baselinePaths.at(i), &row);
            } else {
                // The page gets the bare file name, while standard error gets the path, which
                // tells where the file lies.
                row.problem = jvdfile::loadErrorMessage(row.fileName, loaded);
                messages[i] = jvdfile::loadErrorMessage(path, loaded);
            }
        });
    }
    // Rows and messages may be read from here on; before this call the tasks may still be writing
    // them.
    pool.waitForDone();
    int status = ExitSuccess;
    // Reporting waits until now so that err is used by one thread and the messages come in the
    // order of the rows.
    for (const QString &problem : qAsConst(problems)) {
        if (problem.isEmpty())
            continue;
        cli::report(problem, err);
        status = ExitFileError;
    }
    page.made = QDateTime::currentDateTime();

    QString reason;
    if (!checkedwriter::writeFile(output, indexpage::html(page), &reason)) {
        cli::report(tr("%1 not written: %2").arg(QDir::toNativeSeparators(output), reason), err);
        return ExitFileError;
    }
    // The page is written by now, yet the status is still ExitFileError if a file could not be
    // read.
    return status;
}
