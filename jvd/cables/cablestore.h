#ifndef JVD_CABLESTORE_H
#define JVD_CABLESTORE_H

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

/// The calibrations kept under cable names: one JSON file in the user's
/// configuration folder, read whole and written whole through the checked
/// writer, so a failed write leaves the earlier file as it was. QtCore only,
/// for any command.
namespace cablestore {

/// One kept calibration of a cable's velocity of propagation.
struct Calibration
{
    QString name;              ///< as the user gave it; compared exactly
    double vp = 0.0;           ///< measurement::lowestVp to highestVp
    double vpError = 0.0;      ///< how far the Vp may be off, 0 to 1
    double lengthMetres = 0.0; ///< the known length it was worked out from, above 0
    QStringList files;         ///< the waveform files it came from, as absolute paths
    QDateTime saved;           ///< when it was kept, in UTC
    std::optional<double> z0;  ///< the characteristic impedance in ohms, above 0 to 10000; empty when not given
};

enum class Status {
    Ok,
    Invalid,     ///< a name or value the store cannot keep (a wrong value the user gave)
    Unknown,     ///< no cable of that name is kept
    Unusable,    ///< the store cannot be read or is damaged; it is left as it is
    NotWritten   ///< the new store could not be written; the earlier one is as it was
};

/// What came of a call: Ok, or a one-line message saying what is wrong,
/// naming the store's file where it is about the file.
struct Outcome
{
    Status status = Status::Ok;
    QString message;

    bool ok() const { return status == Status::Ok; }
};

/// The store's file: ZEV/Jorvel/cables.json in Qt's generic configuration
/// folder ($XDG_CONFIG_HOME or ~/.config on Linux), beside the window's own
/// settings.
QString path();

/// Why a name cannot be a cable's name (empty, a control character or line
/// break, a space at either end); empty when it can.
QString nameProblem(const QString &name);

/// Every kept calibration, by name. No store yet is an empty one.
Outcome load(QVector<Calibration> *calibrations);

/// The calibration kept under `name`. Unknown names the kept ones.
Outcome find(const QString &name, Calibration *calibration);

/// Keeps a calibration, replacing one of the same name (`replaced` says
/// whether there was one). A damaged store is refused, not overwritten.
Outcome keep(const Calibration &calibration, bool *replaced = nullptr);

/// Removes the calibration kept under `name`. A damaged store is refused,
/// not overwritten.
Outcome remove(const QString &name);

/// A calibration as the store and `jvd cables --json` hold it: name, vp,
/// vp_error, length_m, z0_ohm (null without one), files and saved (ISO
/// 8601, UTC). A store written before Z0 was kept has no z0_ohm: none.
QJsonObject toJson(const Calibration &calibration);

} // namespace cablestore

#endif
