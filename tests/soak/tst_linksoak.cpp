// Fault soak of the serial link: seeded batches of retrievals against the
// simulated instrument, every register with its own misbehaviour, each batch
// checked against what the link must make of it.
#include "jv_comm.h"
#include "jvdfile.h"
#include "linkhelpers.h"
#include "modalcatcher.h"
#include "recordcodec.h"
#include "simulatorprocess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMessageBox>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <random>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_UNDER_ASAN 1
#endif
#endif

namespace {

constexpr int totalRetrievals = 200;
constexpr quint64 defaultSeed = 20261216;
constexpr int warmupRetrievals = 40;

// Short pacing and silence keep the run to a few minutes. Over some 600
// attempts a loaded machine will hold a process up now and then, so the
// reply comes 170 ms after the link has started listening (10 ms after the
// last command byte), and the silence would end an attempt only 220 ms after
// the reply was due: neither a lost start of a reply nor an extra attempt.
constexpr int replyDelayMs = 180;
constexpr int byteMs = 10;
constexpr int silenceMs = 400;
// Babble goes out when the register byte arrives; two slow byte intervals
// (130 ms) keep the link writing, and dropping what comes in, until it has
// all come; the reply still starts 115 ms after the link listens.
constexpr int babbleByteMs = 65;
// After a hang-up the simulator is back under the same name within about
// 250 ms; the retry must not come before.
constexpr int hangupSilenceMs = 700;

// Resident growth allowed from the end of the warm-up to the end of the run.
constexpr long growthBoundKiB = 4 * 1024;
#ifdef SOAK_UNDER_ASAN
// AddressSanitizer holds freed blocks back (up to 256 MiB by default) before
// reusing them, so resident size rises with churn alone; leaks are its own
// leak checker's business.
constexpr long sanitizerQuarantineKiB = 256 * 1024;
#else
constexpr long sanitizerQuarantineKiB = 0;
#endif

enum class FaultKind { None, Silent, Cut, Mono, FailBelow, FailAbove, Babble, Hangup, Clear };

struct Fault
{
    FaultKind kind = FaultKind::None;
    int n = 0; ///< byte count, or attempts that go unanswered
};

struct WeightedKind
{
    FaultKind kind;
    int weight;
};

const WeightedKind faultWeights[] = {
    {FaultKind::None, 20},      {FaultKind::Silent, 9}, {FaultKind::Cut, 9},
    {FaultKind::Mono, 9},       {FaultKind::FailBelow, 10}, {FaultKind::FailAbove, 7},
    {FaultKind::Babble, 10},    {FaultKind::Hangup, 6}, {FaultKind::Clear, 6},
};

/// The simulator's words for a fault. A register that the test clears in
/// the middle of goes unanswered, so the clear meets an outstanding read.
QString simulatorWords(const Fault &f)
{
    switch (f.kind) {
    case FaultKind::None: return QStringLiteral("none");
    case FaultKind::Silent: return QStringLiteral("silent");
    case FaultKind::Cut: return QStringLiteral("cut %1").arg(f.n);
    case FaultKind::Mono: return QStringLiteral("mono");
    case FaultKind::FailBelow:
    case FaultKind::FailAbove: return QStringLiteral("failfirst %1").arg(f.n);
    case FaultKind::Babble: return QStringLiteral("babble %1").arg(f.n);
    case FaultKind::Hangup: return QStringLiteral("hangup %1").arg(f.n);
    case FaultKind::Clear: return QStringLiteral("silent");
    }
    return QString();
}

QString faultText(const Fault &f)
{
    return f.kind == FaultKind::Clear ? QStringLiteral("clear while unanswered") : simulatorWords(f);
}

/// A register of one memory: key = 256 * volatile + register.
int keyOf(bool vol, int reg) { return (vol ? 256 : 0) + reg; }
bool volOf(int key) { return key >= 256; }
int regOf(int key) { return key & 0xFF; }
QString bankWord(bool vol) { return vol ? QStringLiteral("vol") : QStringLiteral("nv"); }
QString commandWord(bool vol, int reg)
{
    return (vol ? QStringLiteral("VOL ") : QStringLiteral("NV ")) + QString::number(reg);
}
QString slotName(bool vol, int reg)
{
    return (vol ? QStringLiteral("V Slot: ") : QStringLiteral("NV Slot: ")) + QString::number(reg);
}

long residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    if (fields.size() < 2)
        return -1;
    return fields.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

/// What the instrument holds in a register, as its export file says.
struct StoredWaveform
{
    QByteArray text;      ///< record text, one number per line
    int replyLength = 0;  ///< a normal reply: framing byte, numbers and spaces, framing byte
    bool acceptable = false;
};

/// One batch as planned: registers left queued by a cleared batch, then the
/// new ones, all fetched from the new batch's memory.
struct Batch
{
    bool vol = false;
    int start = 1;
    int length = 1;
    QList<int> sequence;  ///< keys, leftovers first
    QList<Fault> faults;  ///< one per entry of `sequence`
    QString clearReply;   ///< "ok", "c" or "none" when the batch has a clear

    // What the link must make of it.
    QStringList commands;
    QStringList outputs;  ///< "DATA <name>" and "MSG <text>", in order
    QHash<int, int> attempts;
    QList<quint8> leftovers;
    int retriesAtEnd = 0;
    int clearAt = -1;     ///< index into `sequence`
};

} // namespace

class tst_LinkSoak : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void soak();

private:
    int pick(int lo, int hi) { return lo + int(rng() % quint64(hi - lo + 1)); }
    Fault pickFault(bool allowClear);
    Batch planBatch(int length, const QList<quint8> &queued);
    void predict(Batch &batch);
    bool storeModel(int key);
    QString describe(const Batch &batch, int number) const;
    QString seen() const;
    bool clearTriggerReached(const Batch &batch) const;

    quint64 seed = defaultSeed;
    std::mt19937_64 rng;
    QTemporaryDir folder;
    std::unique_ptr<SimulatorProcess> sim;
    std::unique_ptr<jv_Comm> comm;
    std::unique_ptr<ModalCatcher> answerer;
    QHash<int, StoredWaveform> stored;
    QSet<int> present;          ///< registers holding our waveform now
    QHash<int, int> attemptsSoFar;
    QStringList outputs;
    QList<QByteArray> replies;
    QList<int> statesAtMessage;
};

void tst_LinkSoak::initTestCase()
{
#ifndef JVSIM_BINARY
    QSKIP("the instrument simulator is not built on this platform");
#endif
    const QByteArray fromEnv = qgetenv("JORVEL_SOAK_SEED");
    if (!fromEnv.isEmpty()) {
        bool ok = false;
        seed = fromEnv.toULongLong(&ok);
        QVERIFY2(ok, "JORVEL_SOAK_SEED must be a non-negative integer");
    }
    qInfo("seed %llu (set JORVEL_SOAK_SEED to run another or to repeat this one)", seed);
    rng.seed(seed);

    QVERIFY(folder.isValid());
    QString why;
    sim = linktest::startSimulator({QStringLiteral("--fast"), QStringLiteral("--reply-delay"),
                                    QString::number(replyDelayMs), QStringLiteral("--seed"), QString::number(seed)},
                                   &why);
    QVERIFY2(sim, qPrintable(why));

    // Our own cable in every register, so that each one has an export file.
    for (int reg = 1; reg <= 255; ++reg)
        QVERIFY2(storeModel(keyOf(false, reg)), qPrintable(QStringLiteral("cannot store NV %1").arg(reg)));
    for (int reg = 1; reg <= 8; ++reg)
        QVERIFY2(storeModel(keyOf(true, reg)), qPrintable(QStringLiteral("cannot store VOL %1").arg(reg)));
    const QString exportDir = folder.filePath(QStringLiteral("export"));
    QString answer;
    QVERIFY2(sim->control(QStringLiteral("export ") + exportDir, &answer), qPrintable(answer));
    for (int key : qAsConst(present)) {
        const QByteArray file = linktest::exportedFile(exportDir, bankWord(volOf(key)), regOf(key));
        QVERIFY2(!file.isEmpty(), qPrintable(QStringLiteral("no export file for %1 %2")
                                                 .arg(bankWord(volOf(key))).arg(regOf(key))));
        StoredWaveform w;
        w.text = jvdfile::parse(file).rawText.trimmed() + '\n';
        QByteArray reply = w.text;
        reply.replace('\n', ' ');
        reply.prepend('\x02');
        reply.append('\x03');
        w.replyLength = reply.size();
        w.acceptable = reply.size() >= 7000 && reply.count(reply.at(2)) <= 4000;
        QVERIFY2(w.acceptable, qPrintable(QStringLiteral("the simulator's reply for %1 %2 would be refused")
                                              .arg(bankWord(volOf(key))).arg(regOf(key))));
        stored.insert(key, w);
    }

    comm = std::make_unique<jv_Comm>();
    comm->setIntervals(byteMs, silenceMs);
    comm->presetPortName(sim->portPath());
    connect(comm.get(), &jv_Comm::newData, this, [this](QByteArray *data, QString *name) {
        outputs << QStringLiteral("DATA ") + *name;
        replies << *data;
    });
    // Every box is noted and accepted, any other dialog noted and closed.
    answerer = std::make_unique<ModalCatcher>([this](QWidget *modal) {
        const bool box = qobject_cast<QMessageBox *>(modal);
        outputs << QStringLiteral("MSG ") + (box ? QString() : QStringLiteral("dialog ")) + modalText(modal);
        statesAtMessage << comm->state();
        dismiss(modal);
    });
}

void tst_LinkSoak::cleanupTestCase()
{
    answerer.reset();
    comm.reset();
    sim.reset();
}

bool tst_LinkSoak::storeModel(int key)
{
    // A cable that fits the record, different in every register.
    std::mt19937_64 g(seed * 1000003u + quint64(key));
    const auto draw = [&g](int lo, int hi) { return lo + int(g() % quint64(hi - lo + 1)); };
    const int vpHundredths = draw(55, 80);
    const int reach = int(480 * 6 * vpHundredths / 100);
    const int length = draw(40, reach);
    static const char *const kinds[] = {"open", "short", "deadshort", "resistive", "none"};
    const QString kind = QLatin1String(kinds[draw(0, 4)]);
    QString command = QStringLiteral("store %1 %2 length=%3 vp=0.%4 fault=%5 seed=%6")
                          .arg(bankWord(volOf(key)))
                          .arg(regOf(key))
                          .arg(length)
                          .arg(vpHundredths)
                          .arg(kind)
                          .arg(g());
    if (kind != QLatin1String("none"))
        command += QStringLiteral(" at=%1").arg(qMax(5, length * draw(10, 95) / 100));
    if (!sim->control(command))
        return false;
    present.insert(key);
    return true;
}

Fault tst_LinkSoak::pickFault(bool allowClear)
{
    int total = 0;
    for (const WeightedKind &w : faultWeights)
        total += (w.kind != FaultKind::Clear || allowClear) ? w.weight : 0;
    int r = pick(0, total - 1);
    Fault f;
    for (const WeightedKind &w : faultWeights) {
        if (w.kind == FaultKind::Clear && !allowClear)
            continue;
        if (r < w.weight) {
            f.kind = w.kind;
            break;
        }
        r -= w.weight;
    }
    switch (f.kind) {
    case FaultKind::Cut: f.n = pick(0, 6999); break;
    case FaultKind::Hangup: f.n = pick(1, 6999); break;
    case FaultKind::Babble: f.n = pick(1, 3000); break;
    // Three retries are all a batch has.
    case FaultKind::FailBelow: f.n = pick(1, 3); break;
    case FaultKind::FailAbove: f.n = pick(4, 6); break;
    default: break;
    }
    return f;
}

Batch tst_LinkSoak::planBatch(int length, const QList<quint8> &queued)
{
    Batch b;
    b.length = length;
    // Queued registers are fetched from the new batch's memory: keep to one
    // they exist in, and to new registers other than the queued ones.
    for (int tries = 0;; ++tries) {
        b.vol = tries < 20 && pick(0, 3) == 0;
        bool fits = true;
        for (quint8 reg : queued)
            fits = fits && (!b.vol || reg <= 8);
        if (b.vol && length > 8)
            fits = false;
        if (!fits)
            continue;
        b.start = pick(1, (b.vol ? 8 : 255) - length + 1);
        for (int i = 0; i < length; ++i)
            fits = fits && !queued.contains(quint8(b.start + i));
        if (fits)
            break;
    }
    for (quint8 reg : queued)
        b.sequence << keyOf(b.vol, reg);
    for (int i = 0; i < length; ++i)
        b.sequence << keyOf(b.vol, b.start + i);
    bool hasClear = false;
    for (int i = 0; i < b.sequence.size(); ++i) {
        const Fault f = pickFault(!hasClear);
        hasClear = hasClear || f.kind == FaultKind::Clear;
        b.faults << f;
    }
    if (hasClear) {
        static const char *const clearReplies[] = {"ok", "ok", "ok", "c", "none"};
        b.clearReply = QLatin1String(clearReplies[pick(0, 4)]);
    }
    return b;
}

/// The link's side of the batch, worked out from the faults: one register at
/// a time, a refused reply retried while the batch's three retries last, a
/// failure reported with the byte count of its last attempt.
void tst_LinkSoak::predict(Batch &b)
{
    int retries = 0;
    for (int i = 0; i < b.sequence.size(); ++i) {
        const int key = b.sequence.at(i);
        const bool vol = volOf(key);
        const int reg = regOf(key);
        const Fault f = b.faults.at(i);
        for (int attempt = 1;; ++attempt) {
            b.commands << commandWord(vol, reg);
            ++b.attempts[key];
            if (f.kind == FaultKind::Clear) {
                b.clearAt = i;
                b.commands << QStringLiteral("CLR");
                b.outputs << (b.clearReply == QLatin1String("ok") ? QStringLiteral("MSG Memory Cleared")
                                                                  : QStringLiteral("MSG Error Clearing Jorvel Memory"));
                for (int j = i + 1; j < b.sequence.size(); ++j)
                    b.leftovers << quint8(regOf(b.sequence.at(j)));
                b.retriesAtEnd = retries;
                return;
            }
            bool accepted = false;
            int bytes = 0;
            switch (f.kind) {
            case FaultKind::None:
            case FaultKind::Babble: accepted = true; break;
            case FaultKind::Silent: break;
            case FaultKind::Cut:
            case FaultKind::Hangup: bytes = f.n; break;
            case FaultKind::Mono: bytes = qMax(8000, stored.value(key).replyLength); break;
            case FaultKind::FailBelow:
            case FaultKind::FailAbove: accepted = attempt > f.n; break;
            case FaultKind::Clear: break;
            }
            if (accepted) {
                b.outputs << QStringLiteral("DATA ") + slotName(vol, reg);
                break;
            }
            if (retries <= 2) {
                ++retries;
                continue;
            }
            b.outputs << QStringLiteral("MSG Communication Error: ") + QString::number(bytes);
            break;
        }
    }
    b.retriesAtEnd = retries;
}

QString tst_LinkSoak::describe(const Batch &b, int number) const
{
    QStringList faults;
    for (int i = 0; i < b.sequence.size(); ++i)
        faults << QStringLiteral("%1 %2").arg(regOf(b.sequence.at(i))).arg(faultText(b.faults.at(i)));
    QString text = QStringLiteral("seed %1, batch %2: %3 %4+%5")
                       .arg(seed)
                       .arg(number)
                       .arg(b.vol ? QStringLiteral("VOL") : QStringLiteral("NV"))
                       .arg(b.start)
                       .arg(b.length);
    if (b.sequence.size() > b.length)
        text += QStringLiteral(" behind %1 queued").arg(b.sequence.size() - b.length);
    text += QStringLiteral(" [") + faults.join(QLatin1String(", ")) + QLatin1Char(']');
    if (!b.clearReply.isEmpty())
        text += QStringLiteral(" clear reply ") + b.clearReply;
    return text;
}

QString tst_LinkSoak::seen() const
{
    return QStringLiteral("\n  simulator saw: %1\n  link gave: %2")
        .arg(sim->commandList(), outputs.join(QLatin1String(", ")));
}

/// The register to be cleared in the middle of has been asked for and left
/// unanswered by the simulator.
bool tst_LinkSoak::clearTriggerReached(const Batch &b) const
{
    const int key = b.sequence.at(b.clearAt);
    const QString wanted = commandWord(volOf(key), regOf(key));
    bool commanded = false;
    for (const SimulatorProcess::Event &e : sim->events()) {
        if (e.tag == QLatin1String("CMD"))
            commanded = e.rest == wanted;
        else if (commanded && e.tag == QLatin1String("NOREPLY"))
            return true;
    }
    return false;
}

void tst_LinkSoak::soak()
{
    QList<quint8> queued;
    int retrievals = 0;
    int batches = 0;
    int accepted = 0, failures = 0, clears = 0, attempts = 0;
    QHash<int, int> faultCounts;
    long warmKiB = -1, peakKiB = 0;
    qint64 longestMs = 0;
    double worstShare = 0;
    QElapsedTimer run;
    run.start();

    while (retrievals < totalRetrievals) {
        Batch b = planBatch(qMin(pick(1, 8), totalRetrievals - retrievals), queued);
        predict(b);
        ++batches;
        const QString about = describe(b, batches);

        bool babble = false, hangup = false;
        for (int i = 0; i < b.sequence.size(); ++i) {
            const int key = b.sequence.at(i);
            const Fault &f = b.faults.at(i);
            babble = babble || f.kind == FaultKind::Babble;
            hangup = hangup || f.kind == FaultKind::Hangup;
            if (!present.contains(key))
                QVERIFY2(storeModel(key), qPrintable(about + ": cannot store the cable again"));
            QString answer;
            QVERIFY2(sim->control(QStringLiteral("fault %1 %2 %3")
                                      .arg(bankWord(volOf(key))).arg(regOf(key)).arg(simulatorWords(f)),
                                  &answer),
                     qPrintable(about + ": " + answer));
        }
        if (!b.clearReply.isEmpty())
            QVERIFY(sim->control(QStringLiteral("clearfault ") + b.clearReply));
        const int byteInterval = babble ? babbleByteMs : byteMs;
        const int silence = hangup ? hangupSilenceMs : silenceMs;
        comm->setIntervals(byteInterval, silence);

        // Generous: three times what the attempts take at worst, plus slack
        // for a loaded machine.
        const int perAttempt = 5 * byteInterval + replyDelayMs + 200 + silence;
        const qint64 boundMs = qint64(b.commands.size()) * perAttempt * 3 + 5000;

        sim->clearLog();
        outputs.clear();
        replies.clear();
        statesAtMessage.clear();
        QElapsedTimer clock;
        clock.start();
        if (b.vol)
            comm->getVolData(uchar(b.start), uchar(b.length));
        else
            comm->getNVdata(uchar(b.start), uchar(b.length));
        bool clearSent = false;
        while (outputs.size() < b.outputs.size() && clock.elapsed() < boundMs) {
            QTest::qWait(5);
            if (b.clearAt >= 0 && !clearSent && clearTriggerReached(b)) {
                comm->clearJVData();
                clearSent = true;
            }
        }
        const qint64 tookMs = clock.elapsed();
        QVERIFY2(outputs.size() >= b.outputs.size(),
                 qPrintable(about + QStringLiteral(": not over after %1 ms").arg(tookMs) + seen()));
        longestMs = qMax(longestMs, tookMs);
        worstShare = qMax(worstShare, double(tookMs) / double(boundMs));

        QVERIFY2(outputs == b.outputs,
                 qPrintable(about + "\n  expected: " + b.outputs.join(QLatin1String(", ")) + seen()));
        QVERIFY2(sim->commandTexts() == b.commands,
                 qPrintable(about + "\n  expected commands: " + b.commands.join(QLatin1String(", ")) + seen()));
        for (int state : qAsConst(statesAtMessage))
            QVERIFY2(state == jv_Comm::Idle, qPrintable(about + ": a message was shown while the link listened"));
        QVERIFY2(comm->state() == jv_Comm::Idle, qPrintable(about + ": the link is not idle after the batch"));
        QVERIFY2(comm->queuedRegisters() == b.leftovers, qPrintable(about + ": unexpected registers left queued"));
        QVERIFY2(comm->retriesUsed() == b.retriesAtEnd,
                 qPrintable(about + QStringLiteral(": %1 retries used, expected %2")
                                        .arg(comm->retriesUsed()).arg(b.retriesAtEnd)));

        // The simulator's own count of the reads it was sent, over the whole run.
        for (auto it = b.attempts.cbegin(); it != b.attempts.cend(); ++it) {
            attemptsSoFar[it.key()] += it.value();
            attempts += it.value();
            const int counted = sim->attempts(bankWord(volOf(it.key())), regOf(it.key()));
            QVERIFY2(counted == attemptsSoFar.value(it.key()),
                     qPrintable(about + QStringLiteral(": the simulator counted %1 reads of %2, expected %3")
                                            .arg(counted).arg(regOf(it.key())).arg(attemptsSoFar.value(it.key()))));
        }

        // Every waveform handed out is the one the instrument stores.
        int r = 0;
        for (const QString &out : qAsConst(outputs)) {
            if (!out.startsWith(QLatin1String("DATA ")))
                continue;
            const bool vol = out.startsWith(QLatin1String("DATA V "));
            const int reg = out.mid(out.lastIndexOf(QLatin1Char(' ')) + 1).toInt();
            const StoredWaveform &want = stored[keyOf(vol, reg)];
            const QByteArray text = recordcodec::normaliseReply(replies.at(r++));
            QVERIFY2(text == want.text, qPrintable(about + ": the record text of " + out.mid(5) + " differs"));
            const recordcodec::DecodedRecord got = recordcodec::decodeRecord(text);
            const recordcodec::DecodedRecord exp = recordcodec::decodeRecord(want.text);
            QVERIFY2(got.samples == exp.samples && got.header == exp.header && got.cursor1 == exp.cursor1
                         && got.cursor2 == exp.cursor2 && got.faultType == exp.faultType,
                     qPrintable(about + ": the decoded waveform of " + out.mid(5) + " differs"));
            ++accepted;
        }
        failures += outputs.filter(QStringLiteral("MSG Communication Error")).size();

        if (b.clearAt >= 0) {
            ++clears;
            if (b.clearReply == QLatin1String("ok"))
                present.clear();
        }
        for (const Fault &f : qAsConst(b.faults))
            ++faultCounts[int(f.kind)];
        queued = b.leftovers;
        retrievals += b.length;
        qInfo("batch %d: %s %d+%d, %lld queued before: %d commands, %d waveforms, %d messages, %lld ms", batches,
              b.vol ? "VOL" : "NV", b.start, b.length, qlonglong(b.sequence.size() - b.length),
              int(b.commands.size()), int(outputs.filter(QStringLiteral("DATA ")).size()),
              int(outputs.filter(QStringLiteral("MSG ")).size()), tookMs);

        const long rss = residentKiB();
        peakKiB = qMax(peakKiB, rss);
        if (warmKiB < 0 && retrievals >= warmupRetrievals)
            warmKiB = rss;
    }

    // Once the last batch is over the link stays quiet.
    sim->clearLog();
    outputs.clear();
    QTest::qWait(2 * hangupSilenceMs);
    QVERIFY2(sim->commands().isEmpty() && outputs.isEmpty(), qPrintable("the link went on after the run" + seen()));

    const long endKiB = residentKiB();
    qInfo("%d retrievals in %d batches, %d reads sent, %d waveforms intact, %d failures reported, %d clears, %lld s",
          retrievals, batches, attempts, accepted, failures, clears, qlonglong(run.elapsed() / 1000));
    static const char *const names[] = {"none",     "silent",     "cut",    "mono",  "fail first K < 4",
                                        "fail first K >= 4", "babble", "hang-up", "clear"};
    QStringList counts;
    for (int k = 0; k <= int(FaultKind::Clear); ++k)
        counts << QStringLiteral("%1 %2").arg(QLatin1String(names[k])).arg(faultCounts.value(k));
    qInfo("faults given: %s", qPrintable(counts.join(QLatin1String(", "))));
    qInfo("longest batch %lld ms (%.0f%% of its bound)", longestMs, 100.0 * worstShare);
    qInfo("resident after warm-up %ld KiB, at the end %ld KiB (growth %ld KiB), peak %ld KiB; allowed growth %ld KiB",
          warmKiB, endKiB, endKiB - warmKiB, peakKiB, growthBoundKiB + sanitizerQuarantineKiB);
    QVERIFY2(endKiB - warmKiB <= growthBoundKiB + sanitizerQuarantineKiB, "resident memory kept growing");
}

QTEST_MAIN(tst_LinkSoak)
#include "tst_linksoak.moc"
