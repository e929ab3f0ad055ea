/*
 * Runs a headless Chromium as a child process and drives one tab of it through DevTools protocol
 * messages, JSON objects each ended by a zero byte. A start has to succeed before pages are opened
 * or scripts evaluated, since it sets the process id, channel and session they rely on. Commands
 * go out with a fresh id, and a single read loop then waits for the matching answer. Whatever else
 * arrives during that wait is recorded as an event, so page activity is only noticed while some
 * call is reading. Failures come back as text through the why pointer.
 */
#include "headlessbrowser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

HeadlessBrowser::HeadlessBrowser() = default;

HeadlessBrowser::~HeadlessBrowser()
{
    stop();
}

// Empty when no chromium is on the PATH, which start() reports as not installed.
QString HeadlessBrowser::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("chromium"));
}

// The profile folder keeps the run apart from a user's own browser data, and the switches turn off
// sync, component updates, extensions and first-run pages that would add activity of their own.
QStringList HeadlessBrowser::baseArguments(const QString &profileFolder)
{
    return {QStringLiteral("--headless"), QStringLiteral("--disable-gpu"), QStringLiteral("--no-sandbox"),
            QStringLiteral("--user-data-dir=") + profileFolder, QStringLiteral("--no-first-run"),
            QStringLiteral("--no-default-browser-check"), QStringLiteral("--disable-background-networking"),
            QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
            QStringLiteral("--disable-extensions"), QStringLiteral("--hide-scrollbars")};
}

bool HeadlessBrowser::start(QString *why)
{
    const QString browser = program();
    if (browser.isEmpty()) {
        *why = QStringLiteral("chromium is not installed (scripts/setup.sh --tests installs it)");
        return false;
    }
    if (!profile.isValid()) {
        *why = QStringLiteral("no folder for the browser's profile: ") + profile.errorString();
        return false;
    }
    // The protocol runs over the browser's descriptors 3 (commands in) and 4
    // (answers and events out); one socket serves both.
    int ends[2];
    // Close-on-exec keeps the parent's end from leaking into the browser. The copies dup2 makes at
    // 3 and 4 do not inherit the flag, so those two survive the exec.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        *why = QStringLiteral("socketpair: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    QStringList arguments = baseArguments(profile.path());
    arguments << QStringLiteral("--remote-debugging-pipe") << QStringLiteral("about:blank");
    std::vector<QByteArray> words{QFile::encodeName(browser)};
    for (const QString &argument : arguments)
        words.push_back(QFile::encodeName(argument));
    // execv wants writable, null-terminated pointers. They point into the byte arrays in words,
    // which must stay alive and unchanged until the exec. All of this, the log path included, is
    // built before the fork so that the child only has to make plain system calls.
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const QByteArray logPath = QFile::encodeName(profile.filePath(QStringLiteral("browser.log")));

    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        *why = QStringLiteral("fork: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The child leads a process group of its own, which lets stop() kill it together with its
    // helpers. If any step here fails it exits with 127, and the parent learns of it only when its
    // first command or answer fails.
    if (child == 0) {
        ::setpgid(0, 0);
        const int log = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A copy numbered 10 or higher cannot be one of the targets 3 and 4. If the socket already
        // were descriptor 3, dup2 onto itself would do nothing and leave close-on-exec set, so the
        // browser would lose its command channel.
        const int high = ::fcntl(ends[1], F_DUPFD, 10);
        if (log < 0 || high < 0 || ::dup2(log, 1) < 0 || ::dup2(log, 2) < 0 || ::dup2(high, 3) < 0
            || ::dup2(high, 4) < 0)
            ::_exit(127);
        ::execv(argv.front(), argv.data());
        ::_exit(127);
    }
    ::close(ends[1]);
    // Stored before the first command, so that a start failing further down still leaves stop() a
    // process to end and a channel to close. With the parent's copy of the far end closed,
    // readMessage() can see the end of the stream once the browser's side is gone.
    pid = child;
    channel = ends[0];

    // The blank tab the browser opened, attached to with its own session.
    const int id = nextId++;
    if (!send(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("method"), QStringLiteral("Target.getTargets")}},
              why))
        return false;
    const QJsonObject targets = answer(id, why, 30000);
    QString target;
    for (const QJsonValue &info : targets.value(QStringLiteral("targetInfos")).toArray()) {
        if (info.toObject().value(QStringLiteral("type")).toString() == QLatin1String("page"))
            target = info.toObject().value(QStringLiteral("targetId")).toString();
    }
    // A reason already given by answer() is kept; the general text is only for an answer that
    // lists no page. With several pages, the last one listed is the target.
    if (target.isEmpty()) {
        if (why->isEmpty())
            *why = QStringLiteral("the browser shows no tab");
        return false;
    }
    const int attachId = nextId++;
    if (!send(QJsonObject{{QStringLiteral("id"), attachId},
                          {QStringLiteral("method"), QStringLiteral("Target.attachToTarget")},
                          {QStringLiteral("params"), QJsonObject{{QStringLiteral("targetId"), target},
                                                                 {QStringLiteral("flatten"), true}}}},
              why))
        return false;
    // With flatten set, messages for the tab share this channel and are told apart by their
    // sessionId. From here on call() adds that id to what it sends.
    session = answer(attachId, why, 30000).value(QStringLiteral("sessionId")).toString();
    if (session.isEmpty())
        return false;
    // Chromium reports events of a domain only after it is enabled, and take() depends on events
    // from all four. call() empties why first, so a non-empty text afterwards means this command
    // failed.
    for (const char *domain : {"Page", "Network", "Runtime", "Log"}) {
        call(QString::fromLatin1(domain) + QStringLiteral(".enable"), {}, why);
        if (!why->isEmpty())
            return false;
    }
    return true;
}

// The time limit applies to the navigation answer and to the load event separately, so with 5000
// the whole can take about 10 seconds.
bool HeadlessBrowser::open(const QUrl &url, QString *why, int timeoutMs)
{
    // Cleared before navigating, since a load event kept from the previous page would satisfy the
    // wait below at once.
    events.clear();
    requested.clear();
    noted.clear();
    opened.clear();
    const QJsonObject result = call(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url.toString()}}, why,
                                    timeoutMs);
    if (!why->isEmpty())
        return false;
    // A page that cannot be reached still gets a normal answer, with the reason in errorText, so
    // answer() does not treat it as an error.
    if (result.contains(QStringLiteral("errorText"))) {
        *why = QStringLiteral("%1 did not load: %2").arg(url.toString(), result.value(QStringLiteral("errorText")).toString());
        return false;
    }
    return waitForEvent(QStringLiteral("Page.loadEventFired"), why, timeoutMs);
}

// An empty object can also be a valid result, so callers tell failure by why, which is emptied
// here first.
QJsonObject HeadlessBrowser::call(const QString &method, const QJsonObject &params, QString *why, int timeoutMs)
{
    why->clear();
    const int id = nextId++;
    QJsonObject message{{QStringLiteral("id"), id}, {QStringLiteral("method"), method},
                        {QStringLiteral("params"), params}};
    if (!session.isEmpty())
        message.insert(QStringLiteral("sessionId"), session);
    if (!send(message, why))
        return {};
    return answer(id, why, timeoutMs);
}

// The value comes back as plain JSON, and a promise is awaited first. A script that yields
// undefined also returns Undefined, so only why tells that apart from a failure.
QJsonValue HeadlessBrowser::evaluate(const QString &expression, QString *why)
{
    const QJsonObject result = call(QStringLiteral("Runtime.evaluate"),
                                    {{QStringLiteral("expression"), expression},
                                     {QStringLiteral("returnByValue"), true},
                                     {QStringLiteral("awaitPromise"), true}},
                                    why);
    if (!why->isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    if (result.contains(QStringLiteral("exceptionDetails"))) {
        *why = QStringLiteral("the script threw: ")
               + QString::fromUtf8(QJsonDocument(result.value(QStringLiteral("exceptionDetails")).toObject())
                                       .toJson(QJsonDocument::Compact));
        return QJsonValue(QJsonValue::Undefined);
    }
    return result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
}

bool HeadlessBrowser::send(const QJsonObject &message, QString *why)
{
    if (channel < 0) {
        *why = QStringLiteral("the browser is not running");
        return false;
    }
    // The zero byte marks the end of a message. It cannot occur inside one, because JSON text
    // writes that character as an escape.
    const QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\0';
    qint64 written = 0;
    while (written < bytes.size()) {
        // The socket may accept only part of the bytes, so the loop goes on from what was written.
        // MSG_NOSIGNAL turns a write to a browser that has gone into an error instead of a SIGPIPE
        // that would end the test.
        const ssize_t n = ::send(channel, bytes.constData() + written, size_t(bytes.size() - written), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *why = QStringLiteral("the browser's pipe is closed: ") + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        written += n;
    }
    return true;
}

QJsonObject HeadlessBrowser::readUntil(const std::function<bool(const QJsonObject &)> &wanted,
                                       const QString &missing, QString *why, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (true) {
        // Each read gets only what is left of the total: with 30000 ms allowed and 12000 gone,
        // 18000. At zero, a complete message already buffered is still returned.
        const QJsonObject message = readMessage(int(qMax<qint64>(0, timeoutMs - clock.elapsed())), why);
        // An empty object means no message came. readMessage() gives a reason only when the
        // browser ended, so a timeout gets the caller's text.
        if (message.isEmpty()) {
            if (why->isEmpty())
                *why = missing;
            return {};
        }
        if (wanted(message))
            return message;
        // Messages that are not the wanted one are recorded, not dropped, so a later
        // waitForEvent() can still find them.
        take(message);
    }
}

QJsonObject HeadlessBrowser::answer(int id, QString *why, int timeoutMs)
{
    // Events carry no id and read as -1, so they do not match a command's id and go to take().
    const QJsonObject message = readUntil(
        [id](const QJsonObject &m) { return m.value(QStringLiteral("id")).toInt(-1) == id; },
        QStringLiteral("no answer to command %1 within %2 ms").arg(id).arg(timeoutMs), why, timeoutMs);
    if (message.isEmpty())
        return {};
    if (message.contains(QStringLiteral("error"))) {
        *why = QString::fromUtf8(
            QJsonDocument(message.value(QStringLiteral("error")).toObject()).toJson(QJsonDocument::Compact));
        return {};
    }
    return message.value(QStringLiteral("result")).toObject();
}

bool HeadlessBrowser::waitForEvent(const QString &method, QString *why, int timeoutMs)
{
    const auto isIt = [&method](const QJsonObject &m) {
        return m.value(QStringLiteral("method")).toString() == method;
    };
    // The event may have arrived while an earlier command waited for its answer; a load event, for
    // instance, can be read during another call.
    if (std::any_of(events.begin(), events.end(), isIt))
        return true;
    const QJsonObject event = readUntil(isIt, QStringLiteral("no %1 within %2 ms").arg(method).arg(timeoutMs), why,
                                        timeoutMs);
    if (event.isEmpty())
        return false;
    // readUntil() hands back the wanted message without recording it. Once recorded it stays, so a
    // second wait for the same method returns at once until open() clears the list.
    take(event);
    return true;
}

QJsonObject HeadlessBrowser::readMessage(int timeoutMs, QString *why)
{
    QElapsedTimer clock;
    clock.start();
    // One read can bring part of a message or several together, so bytes are kept in pending
    // between calls and the socket is read only when no complete message is there.
    while (!pending.contains('\0')) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || channel < 0)
            return {};
        pollfd ready{channel, POLLIN, 0};
        const int n = ::poll(&ready, 1, int(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        char buffer[65536];
        const ssize_t got = ::read(channel, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            *why = QStringLiteral("the browser ended");
            return {};
        }
        pending.append(buffer, int(got));
    }
    // With {"id":7}, a zero byte and the start of another message in pending, end is 8: eight
    // bytes are parsed, nine removed, and the rest waits for the next call.
    const int end = pending.indexOf('\0');
    const QJsonObject message = QJsonDocument::fromJson(pending.left(end)).object();
    pending.remove(0, end + 1);
    return message;
}

void HeadlessBrowser::take(const QJsonObject &event)
{
    events.append(event);
    const QString method = event.value(QStringLiteral("method")).toString();
    const QJsonObject params = event.value(QStringLiteral("params")).toObject();
    if (method == QLatin1String("Network.requestWillBeSent")) {
        requested.append(params.value(QStringLiteral("request")).toObject().value(QStringLiteral("url")).toString());
    } else if (method == QLatin1String("Log.entryAdded")) {
        const QJsonObject entry = params.value(QStringLiteral("entry")).toObject();
        noted.append(QStringLiteral("%1 (%2): %3")
                         .arg(entry.value(QStringLiteral("level")).toString(),
                              entry.value(QStringLiteral("source")).toString(),
                              entry.value(QStringLiteral("text")).toString()));
    } else if (method == QLatin1String("Runtime.consoleAPICalled")) {
        // Arguments are joined by spaces, so console.log("a", 3) is noted as "console.log: a 3".
        // An object sent without a value adds an empty part.
        QStringList parts;
        for (const QJsonValue &argument : params.value(QStringLiteral("args")).toArray())
            parts.append(argument.toObject().value(QStringLiteral("value")).toVariant().toString());
        noted.append(QStringLiteral("console.%1: %2")
                         .arg(params.value(QStringLiteral("type")).toString(), parts.join(QLatin1Char(' '))));
    } else if (method == QLatin1String("Runtime.exceptionThrown")) {
        noted.append(QStringLiteral("exception: ")
                     + QString::fromUtf8(QJsonDocument(params.value(QStringLiteral("exceptionDetails")).toObject())
                                             .toJson(QJsonDocument::Compact)));
    } else if (method == QLatin1String("Page.javascriptDialogOpening")) {
        opened.append(params.value(QStringLiteral("message")).toString());
        // A box left open holds the page; dismissing it lets the test go on.
        QString ignored;
        // Sent without waiting for the answer, because take() already runs inside a readUntil()
        // loop. A nested wait could record the answer the outer one needs as an event, and the
        // outer one would time out.
        const int id = nextId++;
        send(QJsonObject{{QStringLiteral("id"), id},
                         {QStringLiteral("method"), QStringLiteral("Page.handleJavaScriptDialog")},
                         {QStringLiteral("params"), QJsonObject{{QStringLiteral("accept"), false}}},
                         {QStringLiteral("sessionId"), session}},
             &ignored);
    }
}

void HeadlessBrowser::stop()
{
    // Makes a second stop(), or one without a started browser, do nothing.
    if (pid <= 0)
        return;
    QString ignored;
    session.clear();
    const int id = nextId++;
    send(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("method"), QStringLiteral("Browser.close")}},
         &ignored);
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    // waitpid gives 0 while the browser still runs, so this checks about every 20 ms. After 10
    // seconds the whole group is killed, and the blocking waitpid then collects the child so that
    // no zombie remains.
    while (::waitpid(pid_t(pid), &status, WNOHANG) == 0) {
        if (clock.elapsed() > 10000) {
            // Its helpers are in the group the browser leads.
            ::kill(-pid_t(pid), SIGKILL);
            ::waitpid(pid_t(pid), &status, 0);
            break;
        }
        ::usleep(20000);
    }
    ::close(channel);
    // A negative channel makes send() and readMessage() give up at once instead of using a closed
    // descriptor number that may since belong to another file.
    channel = -1;
    pid = -1;
}
