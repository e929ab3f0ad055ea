#ifndef MODALCATCHER_H
#define MODALCATCHER_H

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

class QFileDialog;
class QWidget;

/// Watches for modal dialogs while a test runs: every modal window that
/// appears is handed to the handler (by default: a message box's text is
/// recorded and the box is accepted). Polls from a timer, which keeps firing
/// inside the dialog's own event loop.
class ModalCatcher : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(QWidget *)>;

    /// With no handler: record message boxes' texts and press OK.
    explicit ModalCatcher(Handler handler = Handler());

    QStringList texts;          ///< text of every message box seen, in order
    QStringList informativeTexts; ///< their informative texts
    QStringList windowTitles;   ///< their window titles
    QList<bool> hadParent;      ///< whether each had a parent widget
    QList<int> icons;           ///< their QMessageBox::Icon

    /// Waits (running the event loop) until `count` modals have been seen.
    bool waitFor(int count, int timeoutMs = 10000);
    int seen() const { return count; }

private:
    void poll();

    Handler handler;
    QTimer timer;
    // Guarded: a later box may be built at the address of one already gone.
    QPointer<QWidget> lastHandled;
    int count = 0;
};

/// The text of a message box, or the window title of any other dialog.
QString modalText(QWidget *modal);

/// Answers a modal window as a user who only wants it gone: a message box
/// with its OK, any other by closing it.
void dismiss(QWidget *modal);

/// A handler that presses the message box button with this text; any other
/// modal window is closed.
ModalCatcher::Handler pressing(const QString &button);

/// Chooses `path` in a file dialog and accepts it as a user's OK would.
void chooseInFileDialog(QFileDialog *dialog, const QString &path);

#endif
