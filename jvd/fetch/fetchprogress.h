#ifndef JVD_FETCHPROGRESS_H
#define JVD_FETCHPROGRESS_H

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

class QTextStream;

/// How far a fetch has come, on standard error: on a terminal one line that
/// is rewritten in place (a bar, the register, done/total, elapsed and
/// remaining time); otherwise one plain line per register.
class FetchProgress
{
public:
    FetchProgress(QTextStream &err, bool terminal, int total);

    void started(const QString &name);
    void fetched(const QString &name, const QString &file);
    void failed(const QString &name, const QString &message);
    /// Ends the updating line, so what follows starts on a line of its own.
    void close();

    /// "0:07", "12:34", "1:02:03"
    static QString clockText(qint64 ms);
    /// "[#####---------------]": `done` of `total` in `width` characters.
    static QString bar(int done, int total, int width);
    /// The time the registers still to do will take at the pace so far:
    /// `done` registers took `doneMs`, and the next has been running since.
    /// Negative while nothing has been done.
    static qint64 remainingMs(qint64 doneMs, int done, int total, qint64 elapsedMs);

private:
    QString figures() const;
    void drawLine();
    void draw(const QString &line);
    void eraseLine();

    QTextStream &err;
    const bool terminal;
    const int total;
    int done = 0;
    qint64 doneMs = 0;
    QString current;
    int drawnLength = 0;
    QElapsedTimer clock;
    QTimer ticker;   // keeps the clocks on the line going while a register takes its time
};

#endif
