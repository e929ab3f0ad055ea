/*
 * Gives the link tests a running simulator, a way to steer the link into a chosen outcome, and
 * small observers that record what the link and its windows do. A test starts the simulator, sets
 * up the observers it needs, provokes a situation and then compares the recorded lists. The
 * pointer watch and the translation take effect in their constructors and are withdrawn in their
 * destructors, so the scope they are declared in decides how long they act.
 */
#include "linkhelpers.h"

#include "jv_comm.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>

namespace linktest {

QStringList fastSimulatorOptions()
{
    return {QStringLiteral("--fast"), QStringLiteral("--reply-delay"), QString::number(fastReplyDelayMs)};
}

std::unique_ptr<SimulatorProcess> startSimulator(const QStringList &options, QString *why)
{
#ifdef JVSIM_BINARY
    auto simulator = std::make_unique<SimulatorProcess>(QStringLiteral(JVSIM_BINARY));
    // `why` is written on failure only, and has to be filled here, while the simulator object that
    // holds the error output still exists; the return destroys it.
    if (!simulator->start(options)) {
        *why = QStringLiteral("jvsim did not start: ") + simulator->errorOutput();
        return nullptr;
    }
    return simulator;
#else
    Q_UNUSED(options);
    *why = QStringLiteral("jvsim is not built on this platform");
    return nullptr;
#endif
}

ReplyCollector::ReplyCollector(jv_Comm *comm)
{
    connect(comm, &jv_Comm::newData, this, &ReplyCollector::take);
}

void ReplyCollector::take(QByteArray *data, QString *name)
{
    // Both lists grow together, so names.at(i) belongs to replies.at(i).
    replies.append(*data);
    names.append(*name);
}

ModalCatcher::Handler acceptNotingState(jv_Comm *comm, QList<int> *states)
{
    // The two pointers are kept in the handler, so the link and the list must outlive the catcher
    // using it. The state is read before accept(), which ends the box and lets the link go on. A
    // modal window that is no message box has its state noted but is left open.
    return [comm, states](QWidget *modal) {
        states->append(comm->state());
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            box->accept();
    };
}

DialogView::DialogView(QWidget *modal) : dialog(qobject_cast<QDialog *>(modal))
{
    // A QMessageBox is a QDialog too, so the cast alone would let it through; clearing `dialog`
    // makes complete() false.
    if (!dialog || qobject_cast<QMessageBox *>(modal)) {
        dialog = nullptr;
        return;
    }
    memType = dialog->findChild<QComboBox *>();
    // The register box is made before the length box.
    const QList<QSpinBox *> boxes = dialog->findChildren<QSpinBox *>();
    // With any other number of spin boxes both pointers stay null, and complete() is false rather
    // than the boxes being mixed up.
    if (boxes.size() == 2) {
        registerBox = boxes.at(0);
        lengthBox = boxes.at(1);
    }
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Get Data"))
            getData = button;
        else if (button->text() == QLatin1String("Cancel"))
            cancel = button;
    }
}

PointerWatch::PointerWatch(QWidget *widget) : widget(widget)
{
    widget->installEventFilter(this);
}

PointerWatch::~PointerWatch()
{
    // The QPointer is null once the widget has been destroyed, so either object may go first.
    if (widget)
        widget->removeEventFilter(this);
}

bool PointerWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != widget || event->type() != QEvent::CursorChange)
        return false;
    // Qt tells one change more than once.
    const int shape = widget->cursor().shape();
    // Compared with the last shape noted, or with the arrow while none is: arrow, wait, wait,
    // arrow is noted as wait, arrow.
    if (shape != (shapes.isEmpty() ? int(Qt::ArrowCursor) : shapes.last()))
        shapes << shape;
    return false;
}

const char TranslatedMemoryNames::nonVolatile[] = "Nichtfl\u00fcchtiger Speicher";
const char TranslatedMemoryNames::volatileMemory[] = "Fl\u00fcchtiger Speicher";

TranslatedMemoryNames::TranslatedMemoryNames()
{
    QCoreApplication::installTranslator(this);
}

TranslatedMemoryNames::~TranslatedMemoryNames()
{
    QCoreApplication::removeTranslator(this);
}

QString TranslatedMemoryNames::translate(const char *context, const char *sourceText, const char *,
                                         int) const
{
    // A null string means "not translated here", so Qt goes on to the next translator and at last
    // to the source text. The dialog's button texts, by which DialogView finds them, are therefore
    // left alone.
    if (qstrcmp(context, "rangeSelect") != 0)
        return QString();
    if (qstrcmp(sourceText, "Non-Volatile Memory") == 0)
        return QString::fromUtf8(nonVolatile);
    if (qstrcmp(sourceText, "Volatile Memory") == 0)
        return QString::fromUtf8(volatileMemory);
    return QString();
}

bool provoke(const QString &situation, jv_Comm *comm, SimulatorProcess *sim)
{
    if (situation == QLatin1String("noname")) {
        comm->getNVdata(3, 1);
    } else if (situation == QLatin1String("unopenable")) {
        QAction unopenable(QStringLiteral("/nonexistent/ttyJV0"));
        comm->setPortName(&unopenable);
    } else if (situation == QLatin1String("cleared")) {
        comm->clearJVData();
    } else if (situation == QLatin1String("clearfailed")) {
        // The fault has to be in place before the command goes out, or the simulator would answer
        // normally.
        if (!sim->control(QStringLiteral("clearfault c")))
            return false;
        comm->clearJVData();
    } else if (situation == QLatin1String("silent") || situation == QLatin1String("cut")) {
        const QString fault = situation == QLatin1String("silent") ? QStringLiteral("silent") : QStringLiteral("cut 5000");
        if (!sim->control(QStringLiteral("fault nv 3 ") + fault))
            return false;
        comm->getNVdata(3, 1);
    } else {
        return false;
    }
    return true;
}

QByteArray exportedFile(const QString &folder, const QString &bank, int reg)
{
    const QString stem = bank == QLatin1String("nv") ? QStringLiteral("nv%1").arg(reg, 3, 10, QLatin1Char('0'))
                                                     : QStringLiteral("vol%1").arg(reg);
    // The hyphen after the stem keeps vol1 from matching a longer number; register 3 of "nv" is
    // looked for as nv003-*.jvd. None or several matches give an empty array, as does a file that
    // cannot be opened.
    const QStringList found = QDir(folder).entryList({stem + QStringLiteral("-*.jvd")}, QDir::Files);
    if (found.size() != 1)
        return QByteArray();
    QFile file(QDir(folder).filePath(found.first()));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace linktest
