#ifndef LINKHELPERS_H
#define LINKHELPERS_H

#include "modalcatcher.h"
#include "simulatorprocess.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTranslator>
#include <memory>

class QComboBox;
class QDialog;
class QEvent;
class QPushButton;
class QSpinBox;
class jv_Comm;

namespace linktest {

/// Short pacing and silence for tests that are not about timing. The
/// simulator answers 150 ms after a command's last byte: 140 ms after the
/// link has started listening (10 ms), and 350 ms before the silence would
/// end the attempt, so a busy machine that holds either process up for a
/// good part of that time neither loses a reply's start nor adds an attempt.
constexpr int fastByteMs = 10;
constexpr int fastSilenceMs = 500;
constexpr int fastReplyDelayMs = 150;
QStringList fastSimulatorOptions();

/// Starts jvsim with these options; null (with the reason in `why`) when it
/// is not built or does not come up.
std::unique_ptr<SimulatorProcess> startSimulator(const QStringList &options, QString *why);

/// Copies every waveform the link hands out, as the link's own buffers are
/// reused for the next command.
class ReplyCollector : public QObject
{
    Q_OBJECT

public:
    explicit ReplyCollector(jv_Comm *comm);

    QStringList names;
    QList<QByteArray> replies;

private:
    void take(QByteArray *data, QString *name);
};

/// A modal handler that notes the link's state when each box appears, then
/// accepts the box.
ModalCatcher::Handler acceptNotingState(jv_Comm *comm, QList<int> *states);

/// The retrieval dialog's widgets, found while it runs; complete() is
/// false for any other modal window.
struct DialogView
{
    explicit DialogView(QWidget *modal);
    bool complete() const { return dialog && memType && registerBox && lengthBox && getData && cancel; }

    QDialog *dialog = nullptr;
    QComboBox *memType = nullptr;
    QSpinBox *registerBox = nullptr;
    QSpinBox *lengthBox = nullptr;
    QPushButton *getData = nullptr;
    QPushButton *cancel = nullptr;
};

/// Notes the shape of a widget's pointer each time it changes; it starts as
/// the arrow, which an unset pointer reads as too.
class PointerWatch : public QObject
{
public:
    explicit PointerWatch(QWidget *widget);
    ~PointerWatch() override;

    QList<int> shapes;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> widget;
};

/// A translation of the retrieval dialog's two memory names, in use from its
/// construction to its end as a loaded translation would be.
class TranslatedMemoryNames : public QTranslator
{
public:
    TranslatedMemoryNames();
    ~TranslatedMemoryNames() override;

    static const char nonVolatile[];
    static const char volatileMemory[];

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override;
    bool isEmpty() const override { return false; }
};

/// Starts what leads the link to one of its outcomes: "noname" and "silent"
/// ask for NV 3 (without a port name, or of a silent instrument), "cut" asks
/// for NV 3 and gets 5000 bytes, "unopenable" picks a port that cannot be
/// opened, "cleared" and "clearfailed" clear the memory. False when the
/// situation is unknown or the simulator refused its fault.
bool provoke(const QString &situation, jv_Comm *comm, SimulatorProcess *sim);

/// The .jvd file the simulator exported for a register ("nv", 3), read whole.
QByteArray exportedFile(const QString &folder, const QString &bank, int reg);

} // namespace linktest

#endif
