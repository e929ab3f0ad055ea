#include "commandframing.h"
#include "jv_comm.h"
#include "jv_data.h"
#include "jv_mainwindow.h"
#include "jvdataset.h"
#include "jvdfile.h"
#include "linkhelpers.h"
#include "modalcatcher.h"
#include "simulatorprocess.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

/// The link at its real pacing (90 ms a byte) and silence (1500 ms), with the
/// simulator replying at the wire rate.
class tst_LinkPacing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandBytesArePaced_data();
    void commandBytesArePaced();
    void fullRetrieval();
};

void tst_LinkPacing::initTestCase()
{
#ifndef JVSIM_BINARY
    QSKIP("the instrument simulator is not built on this platform");
#endif
}

void tst_LinkPacing::commandBytesArePaced_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("reg");
    QTest::addColumn<QString>("message");

    QTest::newRow("non-volatile 3") << int(commandframing::ReadNV) << 3 << QString();
    QTest::newRow("volatile 2") << int(commandframing::ReadVol) << 2 << QString();
    QTest::newRow("clear") << int(commandframing::ClearMemory) << 0 << "Memory Cleared";
}

void tst_LinkPacing::commandBytesArePaced()
{
    QFETCH(int, kind);
    QFETCH(int, reg);
    QFETCH(QString, message);
    QString why;
    std::unique_ptr<SimulatorProcess> sim = linktest::startSimulator({}, &why);
    QVERIFY2(sim, qPrintable(why));
    jv_Comm comm;
    comm.presetPortName(sim->portPath());
    linktest::ReplyCollector replies(&comm);
    ModalCatcher catcher;

    if (kind == commandframing::ReadNV)
        comm.getNVdata(quint8(reg), 1);
    else if (kind == commandframing::ReadVol)
        comm.getVolData(quint8(reg), 1);
    else
        comm.clearJVData();

    // Wait for the outcome, so that a repeated command would show too.
    if (message.isEmpty())
        QTRY_VERIFY2_WITH_TIMEOUT(replies.names.size() == 1, "no waveform arrived", 30000);
    else
        QVERIFY2(catcher.waitFor(1, 30000), "no message");

    const QList<SimulatorProcess::WireByte> bytes = sim->receivedBytes();
    QByteArray wire;
    for (const SimulatorProcess::WireByte &b : bytes)
        wire.append(char(b.value));
    QCOMPARE(wire.toHex(' '), commandframing::command(commandframing::CommandKind(kind), quint8(reg)).toHex(' '));
    // The link writes each byte a full interval after the one before, from a
    // timer that keeps to the millisecond and never fires early; a loaded
    // machine only spreads them further. The times are the simulator's own,
    // taken as it reads each byte, so one byte read late brings the next one
    // closer by as much: readSlackMs allows for that, and still tells paced
    // bytes from a block, which arrives within a millisecond or two.
    const double interval = jv_Comm::byteIntervalMs;
    const double timerSlackMs = 1.0;
    const double readSlackMs = 30.0;
    for (int i = 1; i < bytes.size(); ++i) {
        const double gap = bytes.at(i).ms - bytes.at(i - 1).ms;
        QVERIFY2(gap >= interval - timerSlackMs - readSlackMs,
                 qPrintable(QStringLiteral("byte %1 came %2 ms after the one before").arg(i).arg(gap)));
    }
    // Over the whole command only the first byte's reading can be late.
    const double span = bytes.last().ms - bytes.first().ms;
    QVERIFY2(span >= (bytes.size() - 1) * (interval - timerSlackMs) - readSlackMs,
             qPrintable(QStringLiteral("the command's bytes came within %1 ms").arg(span)));
    if (!message.isEmpty())
        QCOMPARE(catcher.texts, QStringList({message}));
    else
        QCOMPARE(catcher.seen(), 0);
}

void tst_LinkPacing::fullRetrieval()
{
    QString why;
    std::unique_ptr<SimulatorProcess> sim = linktest::startSimulator({}, &why);
    QVERIFY2(sim, qPrintable(why));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(sim->control(QStringLiteral("export ") + folder.path()));
    JV_MainWindow window;
    window.fillPortMenu({sim->portPath()});
    ModalCatcher catcher;
    jvDataSet *set = window.getDataSet();

    // The moment the link hands the waveform out, on the simulator's clock.
    double handedOutAt = -1.0;
    QObject context;
    connect(window.getComm(), &jv_Comm::newData, &context, [&] { handedOutAt = sim->simulatorTimeMs(); });

    window.getComm()->getNVdata(6, 1);

    QTRY_VERIFY2_WITH_TIMEOUT(set->records().size() == 1, "no waveform arrived", 30000);
    const QList<SimulatorProcess::Event> sent = sim->events(QStringLiteral("TXEND"));
    QCOMPARE(sent.size(), 1);
    // The silence is counted from the last byte the link read, which is no
    // earlier than the simulator wrote it; a coarse timer may fire up to 5 %
    // early, a loaded machine only makes it later.
    const double silence = handedOutAt - sent.first().ms;
    const double least = jv_Comm::silenceMs * 0.95;
    QVERIFY2(silence >= least, qPrintable(QStringLiteral("handed out %1 ms after the last byte was sent, "
                                                         "before a silence of %2 ms")
                                              .arg(silence).arg(least)));

    const jv_data *record = set->records().first();
    QCOMPARE(record->checkBox()->text(), QStringLiteral("NV Slot: 6"));
    const QByteArray file = linktest::exportedFile(folder.path(), QStringLiteral("nv"), 6);
    QVERIFY2(!file.isEmpty(), "no exported file for NV 6");
    QCOMPARE(record->recordText().trimmed(), jvdfile::parse(file).rawText.trimmed());
    QCOMPARE(catcher.seen(), 0);
    QCOMPARE(sim->commands().size(), 1);
}

QTEST_MAIN(tst_LinkPacing)
#include "tst_linkpacing.moc"
