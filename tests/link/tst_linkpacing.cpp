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
#include <QElapsedTimer>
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
    for (int i = 1; i < bytes.size(); ++i) {
        const double gap = bytes.at(i).ms - bytes.at(i - 1).ms;
        QVERIFY2(gap >= 80.0, qPrintable(QStringLiteral("byte %1 came %2 ms after the one before").arg(i).arg(gap)));
    }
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

    window.getComm()->getNVdata(6, 1);

    QVERIFY2(sim->waitForLine(QStringLiteral("TXEND"), 30000) >= 0, "the instrument sent no reply");
    QElapsedTimer sinceLastByte;
    sinceLastByte.start();
    QVERIFY2(set->records().isEmpty(), "the waveform came before the line fell silent");
    QTRY_VERIFY2_WITH_TIMEOUT(set->records().size() == 1, "no waveform arrived", 30000);
    // A coarse timer may fire up to 5 % early; reading the log costs a little too.
    const qint64 silence = sinceLastByte.elapsed();
    QVERIFY2(silence >= 1300, qPrintable(QStringLiteral("taken %1 ms after the last byte").arg(silence)));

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
