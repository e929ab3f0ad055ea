/*
 * Keeps cable calibrations in one JSON file. Reading goes from load() through readStore() to
 * readEntry(), which checks the fields, and one bad entry makes the whole store unusable. Writing
 * goes through rewrite(), which holds a lock file while it loads the store, lets keep() or
 * remove() change the list in memory and writes it back whole. Reading alone takes no lock.
 * Failures travel as an Outcome whose message is ready to show, and toJson() sets the form that
 * readEntry() must be able to read.
 */
#include "cablestore.h"

#include "checkedwriter.h"
#include "measurement.h"
#include "words.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>

namespace cablestore {

using jvd::tr;

namespace {

// readEntry() and toJson() share the keys of an entry, so these names are the file's format: after
// a rename, existing stores would be refused, or in the case of z0_ohm lose the value without a
// word.
const QString cablesKey = QStringLiteral("cables");
const QString nameKey = QStringLiteral("name");
const QString vpKey = QStringLiteral("vp");
const QString vpErrorKey = QStringLiteral("vp_error");
const QString lengthKey = QStringLiteral("length_m");
const QString z0Key = QStringLiteral("z0_ohm");
const QString filesKey = QStringLiteral("files");
const QString savedKey = QStringLiteral("saved");

// Two processes saving at once would each write the store as they read it,
// and the one that writes last would drop the other's cable.
constexpr int lockWaitMs = 10000;

/// Takes the store's lock within lockWaitMs. QLockFile's own wait backs off
/// to seconds between tries, so a process would see a lock that another
/// save, holding it for a fraction of a second, freed long ago; short tries
/// until the time is up serve the waiting ones in turn.
bool takeLock(QLockFile &lock)
{
    QElapsedTimer waited;
    waited.start();
    // Tries at least once. The time is looked at only between tries, so the wait can pass
    // lockWaitMs by about one try of 50 ms.
    do {
        if (lock.tryLock(50))
            return true;
        // Only a lock held by another is worth waiting for; any other error ends the wait at once
        // and stays in lock.error() for rewrite() to explain.
        if (lock.error() != QLockFile::LockFailedError)
            return false;
    } while (waited.elapsed() < lockWaitMs);
    return false;
}

// As --z0 takes it.
constexpr double maximumZ0 = 10000.0;

Outcome failed(Status status, const QString &message)
{
    return {status, message};
}

QString nativeStorePath()
{
    return QDir::toNativeSeparators(path());
}

QString quoted(const QString &name)
{
    return QLatin1Char('\'') + name + QLatin1Char('\'');
}

/// Why no file can be made in `folder`, in the system's words, as making a
/// temporary one there says; empty when one can be made.
QString whyNoNewFile(const QString &folder)
{
    // The X's become a unique name, and the probe file is removed when probe goes out of scope, so
    // asking leaves nothing behind.
    QTemporaryFile probe(folder + QStringLiteral("/.cables-XXXXXX"));
    return probe.open() ? QString() : probe.errorString();
}

/// Why `folder` could not be made, in the system's words: what its nearest
/// part that exists says to a new entry, a file in the way saying it is no
/// folder. Empty when that part takes one.
QString whyNoFolder(const QString &folder)
{
    QFileInfo part(folder);
    // Climbs one folder at a time: with only /home/u/.config there, /home/u/.config/ZEV/Jorvel
    // ends at /home/u/.config. The test for the root ends the loop where there is nothing further
    // up to climb to.
    while (!part.exists() && !part.isRoot())
        part.setFile(part.absolutePath());
    return whyNoNewFile(part.absoluteFilePath());
}

/// A message and, when there is one, the system's reason after a colon.
QString withReason(const QString &message, const QString &reason)
{
    return reason.isEmpty() ? message : tr("%1: %2").arg(message, reason);
}

bool inRange(const QJsonValue &value, double low, double high)
{
    // Both bounds count as inside. A missing key gives an undefined value, which is not a double
    // and so is out of range.
    return value.isDouble() && value.toDouble() >= low && value.toDouble() <= high;
}

/// One entry of the store, or why it is not one.
QString readEntry(const QJsonValue &value, Calibration *calibration)
{
    // Fields are stored as they pass, so after a problem the calibration is half filled and must
    // be dropped, as readStore() does.
    if (!value.isObject())
        return tr("it is not an object");
    const QJsonObject entry = value.toObject();
    const QJsonValue name = entry.value(nameKey);
    if (!name.isString())
        return tr("it has no name");
    if (const QString problem = nameProblem(name.toString()); !problem.isEmpty())
        return problem;
    calibration->name = name.toString();
    if (!inRange(entry.value(vpKey), measurement::lowestVp, measurement::highestVp))
        return tr("vp is not a number from %1").arg(measurement::computedVpRange());
    calibration->vp = entry.value(vpKey).toDouble();
    if (!inRange(entry.value(vpErrorKey), 0.0, 1.0))
        return tr("vp_error is not a number from 0 to 1");
    calibration->vpError = entry.value(vpErrorKey).toDouble();
    const QJsonValue length = entry.value(lengthKey);
    if (!length.isDouble() || !(length.toDouble() > 0.0))
        return tr("length_m is not a number above 0");
    calibration->lengthMetres = length.toDouble();
    const QJsonValue z0 = entry.value(z0Key);
    // Undefined is a missing key, null is what toJson() writes without a Z0; both leave z0 empty.
    if (!z0.isUndefined() && !z0.isNull()) {
        if (!(z0.isDouble() && z0.toDouble() > 0.0 && z0.toDouble() <= maximumZ0))
            return tr("z0_ohm is not a number above 0 and at most 10000, nor null");
        calibration->z0 = z0.toDouble();
    }
    const QJsonValue files = entry.value(filesKey);
    if (!files.isArray())
        return tr("files is not a list of file names");
    for (const QJsonValue &file : files.toArray()) {
        if (!file.isString())
            return tr("files is not a list of file names");
        calibration->files.append(file.toString());
    }
    // A missing or non-string value turns into empty text, which gives an invalid date and is
    // refused below.
    calibration->saved = QDateTime::fromString(entry.value(savedKey).toString(), Qt::ISODate);
    if (!calibration->saved.isValid())
        return tr("saved is not a date and time such as 2026-03-01T10:00:00Z");
    // An offset is converted, not dropped: 2026-03-01T12:00:00+02:00 is kept as 10:00:00 UTC.
    calibration->saved = calibration->saved.toUTC();
    return QString();
}

/// The store's calibrations from its bytes, or why the bytes are not a store.
QString readStore(const QByteArray &bytes, QVector<Calibration> *calibrations)
{
    if (bytes.trimmed().isEmpty())
        return tr("the file is empty");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return tr("not JSON: %1 at byte %2").arg(error.errorString(), QString::number(error.offset));
    if (!document.isObject() || !document.object().value(cablesKey).isArray())
        return tr("not an object with a list \"cables\"");
    const QJsonArray entries = document.object().value(cablesKey).toArray();
    for (int i = 0; i < entries.size(); ++i) {
        Calibration calibration;
        const QString problem = readEntry(entries.at(i), &calibration);
        // Skipping a bad entry would lose it at the next save, which writes back only what was
        // read; the whole store is refused instead. Messages count entries from 1.
        if (!problem.isEmpty())
            return tr("cable %1: %2").arg(QString::number(i + 1), problem);
        // Names are compared exactly, so RG58 and rg58 are two cables. With a name there twice,
        // find(), keep() and remove() would reach only the first.
        const bool twice = std::any_of(calibrations->cbegin(), calibrations->cend(),
                                       [&](const Calibration &kept) { return kept.name == calibration.name; });
        if (twice)
            return tr("cable %1: the name %2 is there twice").arg(QString::number(i + 1), quoted(calibration.name));
        calibrations->append(calibration);
    }
    return QString();
}

void sortByName(QVector<Calibration> *calibrations)
{
    std::sort(calibrations->begin(), calibrations->end(), [](const Calibration &a, const Calibration &b) {
        // Case is ignored at first and then settles ties, since std::sort() may leave equal
        // elements in any order: b1, a1, A1 becomes A1, a1, b1.
        const int folded = QString::compare(a.name, b.name, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a.name < b.name;
    });
}

QByteArray storeBytes(const QVector<Calibration> &calibrations)
{
    QJsonArray entries;
    for (const Calibration &calibration : calibrations)
        entries.append(toJson(calibration));
    return QJsonDocument(QJsonObject{{cablesKey, entries}}).toJson(QJsonDocument::Indented);
}

QString unknownName(const QString &name, const QVector<Calibration> &calibrations)
{
    if (calibrations.isEmpty())
        return tr("no cable named %1 is saved, nor any other (jvd vp --save or jvd locate --save saves one)").arg(quoted(name));
    QStringList names;
    for (const Calibration &calibration : calibrations)
        names.append(quoted(calibration.name));
    return tr("no cable named %1 is saved; the saved ones are %2")
        .arg(quoted(name), names.join(QLatin1String(", ")));
}

/// Loads the store, lets `change` alter it and writes it back, all while
/// holding the store's lock. `change` returns an Outcome that is not Ok to
/// leave the store alone; `refused` ends the message when it is damaged.
template<typename Change>
Outcome rewrite(const QString &refused, Change change)
{
    const QString file = path();
    if (file.isEmpty())
        return failed(Status::NotWritten, tr("no configuration folder to keep the cables in"));
    const QString folder = QFileInfo(file).absolutePath();
    // The lock file lies in this folder, so the folder must exist before the lock is taken.
    if (!QDir().mkpath(folder))
        return failed(Status::NotWritten,
                      withReason(tr("could not make the folder %1 for the cable store").arg(QDir::toNativeSeparators(folder)),
                                 whyNoFolder(folder)));
    // Freed by its destructor at whichever return ends this function, so loading, changing and
    // writing are one step to other savers.
    QLockFile lock(file + QStringLiteral(".lock"));
    if (!takeLock(lock)) {
        const QString why = lock.error() == QLockFile::LockFailedError
                                ? tr("another program is saving a cable")
                                : withReason(tr("its lock file cannot be made"), whyNoNewFile(folder));
        return failed(Status::NotWritten, tr("could not write the cable store %1: %2").arg(nativeStorePath(), why));
    }
    QVector<Calibration> calibrations;
    // Read only now that the lock is held: a list loaded earlier could lack a cable another
    // process has just saved, and writing it back would drop that cable.
    Outcome outcome = load(&calibrations);
    if (!outcome.ok()) {
        outcome.message += QLatin1String("; ") + refused;
        return outcome;
    }
    outcome = change(&calibrations);
    if (!outcome.ok())
        return outcome;
    sortByName(&calibrations);
    QString reason;
    if (!checkedwriter::writeFile(file, storeBytes(calibrations), &reason))
        return failed(Status::NotWritten, tr("could not write the cable store %1: %2; the earlier one is as it was")
                                              .arg(nativeStorePath(), reason));
    return outcome;
}

} // namespace

QString path()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        return QString();
    // The window keeps its settings under the organisation ZEV and the
    // application Jorvel; the cables stand beside them.
    return config + QStringLiteral("/ZEV/Jorvel/cables.json");
}

QString nameProblem(const QString &name)
{
    // Must come first: front() and back() below need at least one character.
    if (name.isEmpty())
        return tr("a cable name cannot be empty");
    for (const QChar c : name) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            return tr("a cable name cannot hold control characters or line breaks");
    }
    if (name.front().isSpace() || name.back().isSpace())
        return tr("a cable name cannot begin or end with a space");
    return QString();
}

Outcome load(QVector<Calibration> *calibrations)
{
    calibrations->clear();
    const QString file = path();
    if (file.isEmpty())
        return failed(Status::Unusable, tr("no configuration folder to keep the cables in"));
    // No file is the state before the first save, an Ok with an empty list, so keep() can start
    // from it.
    if (!QFileInfo::exists(file))
        return Outcome();
    QFile store(file);
    if (!store.open(QIODevice::ReadOnly))
        return failed(Status::Unusable, tr("cable store %1: %2").arg(nativeStorePath(), store.errorString()));
    const QString problem = readStore(store.readAll(), calibrations);
    if (!problem.isEmpty()) {
        // readStore() may have appended the entries ahead of the bad one; clearing them keeps
        // callers from seeing part of a store.
        calibrations->clear();
        return failed(Status::Unusable, tr("cable store %1: %2").arg(nativeStorePath(), problem));
    }
    sortByName(calibrations);
    return Outcome();
}

Outcome find(const QString &name, Calibration *calibration)
{
    // Refused before the file is read, so a wrong name gives Invalid even when the store is
    // damaged. calibration is written only on a match.
    if (const QString problem = nameProblem(name); !problem.isEmpty())
        return failed(Status::Invalid, problem);
    QVector<Calibration> calibrations;
    const Outcome loaded = load(&calibrations);
    if (!loaded.ok())
        return loaded;
    for (const Calibration &kept : qAsConst(calibrations)) {
        if (kept.name == name) {
            *calibration = kept;
            return Outcome();
        }
    }
    return failed(Status::Unknown, unknownName(name, calibrations));
}

Outcome keep(const Calibration &calibration, bool *replaced)
{
    if (const QString problem = nameProblem(calibration.name); !problem.isEmpty())
        return failed(Status::Invalid, problem);
    // What load() would refuse is never written.
    if (!(calibration.vp >= measurement::lowestVp && calibration.vp <= measurement::highestVp))
        return failed(Status::Invalid,
                      tr("a Vp must be from %1, the Vps the program computes with").arg(measurement::computedVpRange()));
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well.
    if (!(calibration.vpError >= 0.0 && calibration.vpError <= 1.0))
        return failed(Status::Invalid, tr("a cable's Vp error must be from 0 to 1"));
    // Infinity is above 0 but has no form in JSON, so it needs its own test.
    if (!(calibration.lengthMetres > 0.0) || !std::isfinite(calibration.lengthMetres))
        return failed(Status::Invalid, tr("a cable's length must be above 0"));
    if (calibration.z0 && !(*calibration.z0 > 0.0 && *calibration.z0 <= maximumZ0))
        return failed(Status::Invalid, tr("a cable's Z0 must be above 0 and at most 10000 ohms"));
    if (!calibration.saved.isValid())
        return failed(Status::Invalid, tr("a cable needs the date and time it was saved"));
    return rewrite(tr("it is left as it is, so nothing was saved"), [&](QVector<Calibration> *calibrations) {
        const auto same = std::find_if(calibrations->begin(), calibrations->end(),
                                       [&](const Calibration &kept) { return kept.name == calibration.name; });
        // Settled before append(), which may move the list and leave `same` dangling. It says what
        // the change does, not that the file was written, so it counts only with an Ok outcome.
        if (replaced)
            *replaced = same != calibrations->end();
        // The entry is replaced as a whole: a new calibration without a Z0 removes the one kept
        // before.
        if (same != calibrations->end())
            *same = calibration;
        else
            calibrations->append(calibration);
        return Outcome();
    });
}

Outcome remove(const QString &name)
{
    if (const QString problem = nameProblem(name); !problem.isEmpty())
        return failed(Status::Invalid, problem);
    return rewrite(tr("it is left as it is, so nothing was removed"), [&](QVector<Calibration> *calibrations) {
        const auto same = std::find_if(calibrations->begin(), calibrations->end(),
                                       [&](const Calibration &kept) { return kept.name == name; });
        // Looked up under the lock, so the names in the message are those read from the store at
        // that moment; the Outcome makes rewrite() leave the file alone.
        if (same == calibrations->end())
            return failed(Status::Unknown, unknownName(name, *calibrations));
        calibrations->erase(same);
        return Outcome();
    });
}

QJsonObject toJson(const Calibration &calibration)
{
    QJsonArray files;
    for (const QString &file : calibration.files)
        files.append(file);
    // A field added here needs reading in readEntry() too, or the next rewrite loses it. ISODate
    // writes whole seconds, so a fraction in saved is dropped.
    return QJsonObject{
        {nameKey, calibration.name},
        {vpKey, calibration.vp},
        {vpErrorKey, calibration.vpError},
        {lengthKey, calibration.lengthMetres},
        {z0Key, calibration.z0 ? QJsonValue(*calibration.z0) : QJsonValue()},
        {filesKey, files},
        {savedKey, calibration.saved.toUTC().toString(Qt::ISODate)},
    };
}

} // namespace cablestore
