#ifndef HEADLESSBROWSER_H
#define HEADLESSBROWSER_H

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

/// Debian's Chromium without a window, driven through its DevTools protocol
/// on a pipe (POSIX only): pages open in one tab, scripts run in them, and
/// every request, console message, refused resource and dialog of a page is
/// noted. The browser keeps its profile in a folder of its own and ends with
/// the object.
class HeadlessBrowser
{
public:
    HeadlessBrowser();
    ~HeadlessBrowser();
    HeadlessBrowser(const HeadlessBrowser &) = delete;
    HeadlessBrowser &operator=(const HeadlessBrowser &) = delete;

    /// The browser's program, found on PATH; empty when it is not installed.
    static QString program();
    /// The switches each of its runs takes: no window, no GPU, no sandbox
    /// (tests may run as root, which the sandbox refuses), the profile in
    /// `profileFolder`, and nothing fetched on its own account.
    static QStringList baseArguments(const QString &profileFolder);

    /// Starts the browser with one blank tab; false with the reason in `why`.
    bool start(QString *why);

    /// Loads `url` into the tab and waits for its load event. What was noted
    /// of the page before is forgotten.
    bool open(const QUrl &url, QString *why, int timeoutMs = 60000);

    /// Sends one protocol command to the tab and waits for its result; an
    /// empty object with the reason in `why` when it fails.
    QJsonObject call(const QString &method, const QJsonObject &params, QString *why, int timeoutMs = 60000);

    /// The value of a script expression run in the page, a promise awaited;
    /// undefined with the reason in `why` when it throws or fails.
    QJsonValue evaluate(const QString &expression, QString *why);

    /// Every address the page asked for since open(), its own first.
    QStringList requests() const { return requested; }
    /// Console messages, uncaught exceptions and resources refused to the page.
    QStringList messages() const { return noted; }
    /// The texts of alert, confirm and prompt boxes the page opened; each was dismissed.
    QStringList dialogs() const { return opened; }

private:
    bool send(const QJsonObject &message, QString *why);
    /// Reads until the answer to command `id` arrives, taking events on the way.
    QJsonObject answer(int id, QString *why, int timeoutMs);
    /// Reads until an event of `method` arrives.
    bool waitForEvent(const QString &method, QString *why, int timeoutMs);
    /// Reads until a message `wanted` accepts arrives and returns it, taking
    /// every other one as an event; an empty object on timeout or end, with
    /// `why` set to `missing` unless the browser said more.
    QJsonObject readUntil(const std::function<bool(const QJsonObject &)> &wanted, const QString &missing,
                          QString *why, int timeoutMs);
    /// One message from the browser, or an empty object on timeout or end.
    QJsonObject readMessage(int timeoutMs, QString *why);
    void take(const QJsonObject &event);
    void stop();

    QTemporaryDir profile;
    qint64 pid = -1;
    int channel = -1;
    QByteArray pending;
    int nextId = 1;
    QString session;
    QList<QJsonObject> events;
    QStringList requested;
    QStringList noted;
    QStringList opened;
};

#endif
