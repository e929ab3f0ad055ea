/*
 * Shows the progress of a run and estimates the time left. started() sets the name on the line,
 * and fetched() or failed() then counts the register and notes when it ended; figures() works from
 * that count and time. On a terminal the ticker redraws the line between those calls, which needs
 * a running event loop. close() comes last, before anything else is written to the stream.
 */
#include "fetchprogress.h"

#include "words.h"

#include <QTextStream>

namespace {

constexpr int barWidth = 20;
constexpr int tickMs = 1000;

} // namespace

using jvd::tr;

FetchProgress::FetchProgress(QTextStream &err, bool terminal, int total)
    : err(err), terminal(terminal), total(total)
{
    clock.start();
    if (terminal) {
        ticker.setInterval(tickMs);
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [this] { drawLine(); });
    }
}

QString FetchProgress::clockText(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    // 3661 seconds give 1, 1 and 1, shown as "1:01:01"; below an hour the hour is left out.
    const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    const auto twoDigits = [](qint64 n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); };
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(QString::number(h), twoDigits(m), twoDigits(s));
    return QStringLiteral("%1:%2").arg(QString::number(m), twoDigits(s));
}

QString FetchProgress::bar(int done, int total, int width)
{
    // Rounds down, so the bar is full only when all is done: 3 of 8 at width 20 fills 7. A total
    // of 0 gives a full bar instead of a division by zero.
    const int filled = total > 0 ? int(qint64(done) * width / total) : width;
    return QLatin1Char('[') + QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('-'))
           + QLatin1Char(']');
}

qint64 FetchProgress::remainingMs(qint64 doneMs, int done, int total, qint64 elapsedMs)
{
    if (done <= 0)
        return -1;
    // With 4 of 10 done in 20000 ms and 23000 ms elapsed, the other 6 need 30000 ms, less the 3000
    // already spent on the next: 27000. A register slower than the pace stops the estimate at 0.
    return qMax<qint64>(0, doneMs * (total - done) / done - (elapsedMs - doneMs));
}

QString FetchProgress::figures() const
{
    const qint64 elapsed = clock.elapsed();
    const qint64 left = remainingMs(doneMs, done, total, elapsed);
    return tr("%1/%2, %3 elapsed, %4 left")
        .arg(QString::number(done), QString::number(total), clockText(elapsed),
             left < 0 ? QStringLiteral("-:--") : clockText(left));
}

void FetchProgress::drawLine()
{
    draw(bar(done, total, barWidth) + QLatin1Char(' ') + current + QLatin1String("  ") + figures());
}

void FetchProgress::draw(const QString &line)
{
    // Spaces cover what is left of a longer earlier line; a carriage return
    // alone works on every console.
    err << '\r' << line;
    // Compares with the length of the line before, so drawnLength may change only afterwards. The
    // second write puts the cursor back at the end of the text.
    if (line.size() < drawnLength)
        err << QString(drawnLength - line.size(), QLatin1Char(' ')) << '\r' << line;
    drawnLength = line.size();
    err.flush();
}

void FetchProgress::eraseLine()
{
    if (drawnLength == 0)
        return;
    err << '\r' << QString(drawnLength, QLatin1Char(' ')) << '\r';
    drawnLength = 0;
}

void FetchProgress::started(const QString &name)
{
    current = name;
    if (terminal) {
        drawLine();
        // Starting again restarts the interval, so the first tick comes a full second after this
        // drawing.
        ticker.start();
    }
}

void FetchProgress::fetched(const QString &name, const QString &file)
{
    ++done;
    doneMs = clock.elapsed();
    if (terminal) {
        drawLine();
        return;
    }
    err << tr("%1: %2 (%3)").arg(name, file, figures()) << '\n';
    err.flush();
}

void FetchProgress::failed(const QString &name, const QString &message)
{
    // A failure took time too, so it counts towards the pace.
    ++done;
    doneMs = clock.elapsed();
    if (terminal) {
        // The next started() draws a new line below the message and starts the ticker again.
        ticker.stop();
        eraseLine();
    }
    // A failure stays on the screen: it gets a line of its own also on a terminal.
    err << (terminal ? tr("%1: %2").arg(name, message) : tr("%1: %2 (%3)").arg(name, message, figures())) << '\n';
    err.flush();
}

void FetchProgress::close()
{
    ticker.stop();
    // After a failure the line is already erased, so no blank line is added; a second close()
    // writes nothing.
    if (terminal && drawnLength > 0) {
        err << '\n';
        err.flush();
        drawnLength = 0;
    }
}
