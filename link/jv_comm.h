#ifndef JV_COMM_H
#define JV_COMM_H

#include "commandframing.h"

#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QSerialPortInfo>

class QAction;
class QTimer;

/// The one serial link to the instrument: port choice, command pacing, reply
/// collection, plausibility test and retries.
class jv_Comm : public QObject
{
    Q_OBJECT

public:
    using CommandKind = commandframing::CommandKind;
    enum LinkState { AwaitNV = 0, AwaitVol = 1, AwaitClear = 2, Idle = 3 };

    static constexpr int byteIntervalMs = 90;
    static constexpr int silenceMs = 1500;

    jv_Comm();
    ~jv_Comm() override;

    /// Names the port without opening it; the next command opens it.
    void presetPortName(QString name);

    /// Shortens the byte pacing and the reply silence; only tests use it.
    void setIntervals(int byteMs, int replySilenceMs);

    int state() const { return linkState; }
    QString portName() const;
    QList<quint8> queuedRegisters() const { return pendingRegisters; }
    int retriesUsed() const { return retryCount; }

signals:
    void portsChanged(QList<QSerialPortInfo> *portList);
    void newData(QByteArray *, QString *);

public slots:
    void getNVdata(uchar jvRegister);
    void getNVdata(uchar jvRegister, uchar length);
    void getVolData(uchar jvRegister);
    void getVolData(uchar jvRegister, uchar length);
    void clearJVData();
    void updatePortList();
    void setPortName(QAction *action);

private slots:
    void handleRx();
    void commTimeout();
    void startSend();

private:
    bool startBatch();
    void queueBatch(CommandKind kind, uchar jvRegister, uchar length);
    void sendCommand(CommandKind kind, uchar jvRegister);
    bool replyIsValid() const;
    void handlePortError(QSerialPort::SerialPortError error);
    void finishReply();
    static void showMessage(const QString &text, const QString &details = QString());

    QSerialPort *serial;
    QList<QSerialPortInfo> portList;
    int linkState = Idle;
    int stateAfterSend = Idle;
    int bytesReceived = 0;
    QByteArray *rxData;
    QByteArray *txData;
    int currentKind = commandframing::ReadNV;
    quint8 currentRegister = 0;
    quint8 retryCount = 0;
    QString *dataName;
    QList<quint8> pendingRegisters;
    QTimer *sendTimer;
    QTimer *replyTimer;
    int byteInterval = byteIntervalMs;
};

#endif
