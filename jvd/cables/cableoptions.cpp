/*
 * Turns a command's cable options into values and saves calibrations for it. When reading, the
 * command's own options come first and the cable store fills in what they left open; when saving,
 * Save checks the name and Z0 before the work and hands a finished calibration to the store after
 * it. Methods that may stop a command return an optional exit code, with nullopt meaning carry on,
 * and storeFailure() turns the store's status into such a code.
 */
#include "cableoptions.h"

#include "argparse.h"
#include "measurement.h"
#include "optionnames.h"
#include "words.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace cableoptions {

using jvd::tr;

cli::Option cableOption(bool withVpError)
{
    return {{cli::optionname::cable}, QStringLiteral("NAME"),
            withVpError ? QT_TRANSLATE_NOOP("jvd", "the Vp saved as NAME by jvd vp or jvd locate --save (jvd\n"
                                                   "cables lists them) instead of --vp, with its error unless\n"
                                                   "--vp-error is given")
                        : QT_TRANSLATE_NOOP("jvd", "the Vp saved as NAME by jvd vp or jvd locate --save (jvd\n"
                                                   "cables lists them) instead of --vp")};
}

std::optional<int> readVp(const cli::Invocation &call, GivenVp *given)
{
    *given = GivenVp();
    const bool takesVpError = call.takes(cli::optionname::vpError);
    if (call.isSet(cli::optionname::vp) && call.isSet(cli::optionname::cable))
        return call.usageError(tr("give either --vp or --cable, not both"));
    QString reason;
    if (call.isSet(cli::optionname::vp)) {
        if (!parseVp(call.value(cli::optionname::vp), &given->vp, &reason))
            return call.usageError(reason);
        given->given = true;
    }
    if (takesVpError) {
        if (const auto stop = call.readVpError(&given->vpError))
            return stop;
    }
    const bool takesZ0 = call.takes(cli::optionname::z0);
    if (takesZ0) {
        if (const auto stop = call.readZ0(&given->z0))
            return stop;
    }
    // Comes after the options so that the cable fills only the gaps. With --vp-error 0.02 beside a
    // cable saved with 0.01, vpError stays 0.02 while the Vp is the cable's.
    if (call.isSet(cli::optionname::cable)) {
        cablestore::Calibration calibration;
        const cablestore::Outcome found = cablestore::find(call.value(cli::optionname::cable), &calibration);
        if (!found.ok())
            return storeFailure(call, found);
        given->given = true;
        given->vp = calibration.vp;
        if (takesVpError && !call.isSet(cli::optionname::vpError))
            given->vpError = calibration.vpError;
        // An empty z0 here means --z0 was not given, as a wrong one has already stopped the
        // command; the cable's own may be empty too.
        if (takesZ0 && !given->z0)
            given->z0 = calibration.z0;
    }
    return std::nullopt;
}

std::optional<int> loadSingleWaveform(const cli::Invocation &call, cli::Waveform *waveform, double *vp,
                                      QTextStream &err)
{
    const QStringList files = call.operands();
    if (files.size() != 1)
        return call.usageError(tr("give exactly one waveform file"));
    GivenVp given;
    // Read before the file is opened, so a wrong option or cable name stops the command without
    // loading a waveform.
    if (const auto stop = readVp(call, &given))
        return stop;
    if (!cli::loadWaveform(files.first(), waveform, err))
        return ExitFileError;
    *vp = given.given ? given.vp : cli::storedVp(waveform->record);
    return std::nullopt;
}

int storeFailure(const cli::Invocation &call, const cablestore::Outcome &outcome)
{
    // Invalid and Unknown come from what the user typed, so they end as usage errors. Unusable and
    // NotWritten leave the switch to be reported as trouble with the file.
    switch (outcome.status) {
    case cablestore::Status::Invalid:
    case cablestore::Status::Unknown:
        return call.usageError(outcome.message);
    case cablestore::Status::Ok:
        return ExitSuccess;
    case cablestore::Status::Unusable:
    case cablestore::Status::NotWritten:
        break;
    }
    call.report(outcome.message);
    return ExitFileError;
}

cli::Option Save::option(const char *description)
{
    return {{cli::optionname::save}, QStringLiteral("NAME"), description};
}

cli::Option Save::z0Option()
{
    return cli::z0Option(QT_TRANSLATE_NOOP("jvd", "with --save, also keep the cable's characteristic impedance\n"
                                                  "in ohms (above 0, at most 10000), so the commands that take\n"
                                                  "--cable NAME give a short's resistance"));
}

// Holds a reference, not a copy, so the Invocation must outlive this object.
Save::Save(const cli::Invocation &call)
    : call(call)
{
}

bool Save::asked() const
{
    return call.isSet(cli::optionname::save);
}

std::optional<int> Save::checkName() const
{
    std::optional<double> z0;
    // The value is read only to refuse a wrong one early and is then dropped; keep() reads it
    // again.
    if (const auto stop = call.readZ0(&z0))
        return stop;
    // Tested before the early return below, which would otherwise let a --z0 without --save pass
    // unnoticed.
    if (!asked() && z0)
        return call.usageError(tr("--z0 is kept with a cable, so it needs --save NAME"));
    if (!asked())
        return std::nullopt;
    if (const QString problem = cablestore::nameProblem(call.value(cli::optionname::save)); !problem.isEmpty())
        return call.usageError(problem);
    return std::nullopt;
}

int Save::refuse(const QString &why, int status) const
{
    // Without --save this stays silent and only hands the status back, so callers need not test
    // asked() first.
    if (asked())
        call.report(tr("cable '%1' not saved: %2").arg(call.value(cli::optionname::save), why));
    return status;
}

int Save::keep(double vp, double vpError, double metres, const QStringList &files) const
{
    // Expects asked() to be true, as the name is taken from --save. These are the bounds of a real
    // cable, tested ahead of the store's own check against the Vps the program computes with; a Vp
    // exactly on a bound passes.
    if (vp < measurement::lowestCableVp || vp > measurement::highestCableVp) {
        return refuse(tr("Vp %1 lies outside %2, what a real cable has")
                          .arg(measurement::vpOutsideText(vp, measurement::lowestCableVp, measurement::highestCableVp),
                               measurement::cableVpRange()),
                      ExitChanged);
    }
    cablestore::Calibration calibration;
    calibration.name = call.value(cli::optionname::save);
    calibration.vp = vp;
    calibration.vpError = vpError;
    calibration.lengthMetres = metres;
    // Absolute paths still name the file when a later command runs from another folder.
    for (const QString &file : files)
        calibration.files << QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    // checkName() refused a wrong one.
    call.readZ0(&calibration.z0);
    calibration.saved = QDateTime::currentDateTimeUtc();
    bool replaced = false;
    const cablestore::Outcome kept = cablestore::keep(calibration, &replaced);
    if (!kept.ok())
        return storeFailure(call, kept);
    // The store keeps metres; the message says the length as it was given.
    QString what = tr("Vp %1 \u00b1 %2 from %3 on %4")
                             .arg(QString::number(calibration.vp, 'g', 6), QString::number(calibration.vpError, 'g', 6),
                                  call.givenLength(),
                                  calibration.files.join(QLatin1String(", ")));
    if (calibration.z0)
        what += tr(", Z0 %1 \u03a9").arg(QString::number(*calibration.z0, 'g', 6));
    // The store sets replaced while it changes its list; the outcome has been tested above, so the
    // message speaks of a store already written.
    call.report(replaced ? tr("cable '%1' saved, replacing the earlier one: %2").arg(calibration.name, what)
                         : tr("cable '%1' saved: %2").arg(calibration.name, what));
    return ExitSuccess;
}

} // namespace cableoptions
