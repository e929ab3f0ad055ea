#include "jv_comm.h"

#include "porterror.h"

#include <QAction>
#include <QMessageBox>
#include <QTimer>

using namespace commandframing;

jv_Comm::jv_Comm()
    : QObject(nullptr),
      serial(new QSerialPort),
      portList(QSerialPortInfo::availablePorts()),
      rxData(new QByteArray),
      txData(new QByteArray),
      dataName(new QString),
      sendTimer(new QTimer),
      replyTimer(new QTimer)
{
    serial->setBaudRate(QSerialPort::Baud38400, QSerialPort::AllDirections);
    serial->setStopBits(QSerialPort::OneStop);
    serial->setDataBits(QSerialPort::Data8);
    serial->setFlowControl(QSerialPort::NoFlowControl);
    serial->setParity(QSerialPort::NoParity);
    // Without a name this opening cannot succeed; the port opens once one is chosen.
    serial->open(QIODevice::ReadWrite);

    bytesReceived = 0;
    replyTimer->setTimerType(Qt::CoarseTimer);
    replyTimer->setInterval(silenceMs);
    replyTimer->setSingleShot(false);
    sendTimer->setTimerType(Qt::PreciseTimer);

    connect(serial, &QSerialPort::readyRead, this, &jv_Comm::handleRx);
    connect(replyTimer, &QTimer::timeout, this, &jv_Comm::commTimeout);
    connect(sendTimer, &QTimer::timeout, this, &jv_Comm::startSend);
    connect(serial, &QSerialPort::errorOccurred, this, &jv_Comm::handlePortError);
}

jv_Comm::~jv_Comm()
{
    sendTimer->stop();
    replyTimer->stop();
    delete sendTimer;
    delete replyTimer;
    delete serial;
    delete rxData;
    delete txData;
    delete dataName;
}

void jv_Comm::setIntervals(int byteMs, int replySilenceMs)
{
    byteInterval = byteMs;
    replyTimer->setInterval(replySilenceMs);
}

QString jv_Comm::portName() const
{
    return serial->portName();
}

void jv_Comm::updatePortList()
{
    portList = QSerialPortInfo::availablePorts();
    emit portsChanged(&portList);
}

void jv_Comm::setPortName(QAction *action)
{
    QString reason;
    if (!openPort(action->text(), &reason))
        report(PortNotOpened, tr("Unable to Open Serial Port"), reason);
}

bool jv_Comm::openPort(const QString &name, QString *reason)
{
    serial->close();
    serial->setPortName(name);
    namedPort = name;
    if (serial->open(QIODevice::ReadWrite))
        return true;
    // Named as the caller named it: a path stays a path.
    *reason = porterror::describe(name, serial->error(), serial->errorString());
    return false;
}

bool jv_Comm::portIsOpen() const
{
    return serial->isOpen();
}

void jv_Comm::setReporter(Reporter reporter)
{
    this->reporter = std::move(reporter);
}

void jv_Comm::presetPortName(QString name)
{
    serial->setPortName(name);
    namedPort = name;
}

bool jv_Comm::startBatch()
{
    retryCount = 0;
    if (serial->portName().isEmpty()) {
        report(PortNotNamed, tr("Choose Serial Port"));
        return false;
    }
    return true;
}

void jv_Comm::queueBatch(CommandKind kind, uchar jvRegister, uchar length)
{
    if (!startBatch())
        return;
    for (int i = 0; i < length; ++i)
        pendingRegisters.append(quint8(jvRegister + i));
    if (!pendingRegisters.isEmpty())
        sendCommand(kind, pendingRegisters.first());
}

void jv_Comm::getNVdata(uchar jvRegister)
{
    if (startBatch())
        sendCommand(ReadNV, jvRegister);
}

void jv_Comm::getNVdata(uchar jvRegister, uchar length)
{
    queueBatch(ReadNV, jvRegister, length);
}

void jv_Comm::getVolData(uchar jvRegister)
{
    if (startBatch())
        sendCommand(ReadVol, jvRegister);
}

void jv_Comm::getVolData(uchar jvRegister, uchar length)
{
    queueBatch(ReadVol, jvRegister, length);
}

void jv_Comm::clearJVData()
{
    sendCommand(ClearMemory, 0);
}

void jv_Comm::sendCommand(CommandKind kind, uchar jvRegister)
{
    currentKind = kind;
    currentRegister = jvRegister;
    txData->clear();
    bytesReceived = 0;
    rxData->clear();
    switch (kind) {
    case ReadNV:
        stateAfterSend = AwaitNV;
        break;
    case ReadVol:
        stateAfterSend = AwaitVol;
        break;
    case ClearMemory:
        stateAfterSend = AwaitClear;
        break;
    }
    if (kind != ClearMemory) {
        *dataName = slotName(kind, jvRegister);
        if (!pendingRegisters.isEmpty())
            pendingRegisters.removeFirst();
    }
    *txData = command(kind, jvRegister);
    // A port that is open already stays as it is. One that will not open is
    // said at once, and nothing of this batch is sent; a port without a name
    // has its own answer (for a clear, the one to a clear that got no reply).
    if (!serial->isOpen() && !serial->open(QIODevice::ReadWrite) && !serial->portName().isEmpty()) {
        txData->clear();
        pendingRegisters.clear();
        sendTimer->stop();
        finishReply();
        report(PortNotOpened, tr("Unable to Open Serial Port"),
               porterror::describe(namedPort, serial->error(), serial->errorString()));
        return;
    }
    startSend();
    updateBusy();
}

void jv_Comm::startSend()
{
    sendTimer->stop();
    if (txData->isEmpty()) {
        linkState = stateAfterSend;
        replyTimer->start();
        return;
    }
    linkState = Idle;
    // The instrument takes one byte at a time: each byte is its own write.
    if (serial->isOpen())
        serial->write(txData->constData(), 1);
    txData->remove(0, 1);
    sendTimer->start(byteInterval);
}

void jv_Comm::handleRx()
{
    const QByteArray bytes = serial->readAll();
    replyTimer->stop();
    if (linkState == Idle)
        return;
    rxData->append(bytes);
    bytesReceived += bytes.size();
    replyTimer->start();
}

bool jv_Comm::replyIsValid() const
{
    return replyIsPlausible(*rxData);
}

void jv_Comm::finishReply()
{
    linkState = Idle;
    replyTimer->stop();
}

void jv_Comm::commTimeout()
{
    switch (linkState) {
    case Idle:
        return;
    case AwaitNV:
    case AwaitVol:
        if (replyIsValid()) {
            emit newData(rxData, dataName);
            finishReply();
        } else if (retryCount <= 2) {
            ++retryCount;
            pendingRegisters.prepend(currentRegister);
            sendCommand(CommandKind(currentKind), pendingRegisters.first());
            return;
        } else {
            finishReply();
            report(ReadFailed, tr("Communication Error: ") + QString::number(bytesReceived));
        }
        if (!pendingRegisters.isEmpty())
            sendCommand(CommandKind(currentKind), pendingRegisters.first());
        updateBusy();
        return;
    case AwaitClear:
        finishReply();
        if (clearSucceeded(*rxData))
            report(MemoryCleared, tr("Memory Cleared"));
        else
            report(ClearFailed, tr("Error Clearing Jorvel Memory"));
        return;
    }
}

void jv_Comm::handlePortError(QSerialPort::SerialPortError error)
{
    // A vanished device (unplugged adapter, hung-up line) is closed so that
    // the next command opens it afresh; the missing reply is reported as usual.
    // A hung-up pseudo-terminal reads end-of-file, which comes as a read
    // error over and over for as long as the port stays open.
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError)
        serial->close();
}

void jv_Comm::updateBusy()
{
    const bool working = linkState != Idle || sendTimer->isActive();
    if (working == busy)
        return;
    busy = working;
    emit busyChanged(busy);
}

void jv_Comm::report(Outcome outcome, const QString &text, const QString &details)
{
    // Whatever is reported waits for its reader, and the link with it.
    updateBusy();
    if (reporter)
        reporter(outcome, text, details);
    else
        showMessage(text, details);
}

void jv_Comm::showMessage(const QString &text, const QString &details)
{
    QMessageBox box;
    box.setText(text);
    box.setInformativeText(details);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}
