#ifndef JVD_FETCHER_H
#define JVD_FETCHER_H

#include "fetchplan.h"
#include "jv_comm.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QEventLoop;

/// Fetches waveforms one register at a time through the window's link and
/// writes each into its own file as the window's Save does.
class Fetcher : public QObject
{
    Q_OBJECT

public:
    enum class Stop { Completed, Interrupted, PortLost, WriteFailed };

    /// `interrupted` is asked a few times a second; once it says true the run stops.
    Fetcher(int byteMs, int silenceMs, std::function<bool()> interrupted);

    /// Names and opens the port; false with the reason when it cannot be opened.
    bool open(const QString &port, QString *reason);

    /// Fetches every register into `folder`, which is there, each as one
    /// batch of one register so that each has the link's whole retry budget.
    /// Returns when all are done or the run stopped; stopReason() then says why.
    Stop run(const QList<registerfiles::Slot> &registers, const QString &folder);
    QString stopReason() const { return reason; }

signals:
    void started(int index);
    void fetched(int index, const QString &path);
    void failed(int index, const QString &message);

private:
    void startNext();
    void take(QByteArray *reply, QString *name);
    void reported(const QString &text);
    void finish(Stop how);

    jv_Comm comm;
    std::function<bool()> interrupted;
    QTimer interruptPoll;
    QString portName;
    QList<registerfiles::Slot> plan;
    QString folder;
    int current = 0;
    Stop stop = Stop::Completed;
    QString reason;
    QEventLoop *loop = nullptr;
};

#endif
