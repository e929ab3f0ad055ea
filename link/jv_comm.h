#ifndef JV_COMM_H
#define JV_COMM_H

#include "commandframing.h"

#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <functional>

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

    /// What the link has to tell the user about.
    enum Outcome { PortNotNamed, PortNotOpened, ReadFailed, MemoryCleared, ClearFailed };
    /// Receives each outcome with its text and details as a box shows them. The
    /// link is Idle with replyTimer stopped when it reports; after a ReadFailed it
    /// goes on with its queue once the receiver returns.
    using Reporter = std::function<void(Outcome outcome, const QString &text, const QString &details)>;

    jv_Comm();
    ~jv_Comm() override;

    /// Names the port without opening it; the next command opens it.
    void presetPortName(QString name);

    /// Closes the port, names it and opens it. False, with the reason in
    /// `reason` (porterror::describe, naming the port as `name` does), when
    /// it could not be opened.
    bool openPort(const QString &name, QString *reason);
    bool portIsOpen() const;

    /// Outcomes go to `reporter` instead of a modal box (no parent, no title,
    /// no icon, OK); an empty one brings the box back.
    void setReporter(Reporter reporter);

    /// Shortens the byte pacing and the reply silence; only tests use it.
    void setIntervals(int byteMs, int replySilenceMs);

    int state() const { return linkState; }
    /// True from the moment a command starts going out until the link comes
    /// to rest: its reply is in, or it has something to report.
    bool isBusy() const { return busy; }
    QString portName() const;
    QList<quint8> queuedRegisters() const { return pendingRegisters; }
    int retriesUsed() const { return retryCount; }

signals:
    void portsChanged(QList<QSerialPortInfo> *portList);
    void newData(QByteArray *, QString *);
    /// isBusy() changed.
    void busyChanged(bool busy);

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
    void updateBusy();
    void report(Outcome outcome, const QString &text, const QString &details = QString());
    static void showMessage(const QString &text, const QString &details);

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
    Reporter reporter;
    bool busy = false;
    // The port as it was named: QSerialPort calls /dev/ttyUSB0 ttyUSB0, and
    // a message names it as the user did.
    QString namedPort;
};

#endif
