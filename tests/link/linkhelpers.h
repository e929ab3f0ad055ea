#ifndef LINKHELPERS_H
#define LINKHELPERS_H

#include "modalcatcher.h"
#include "simulatorprocess.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <memory>

class QComboBox;
class QDialog;
class QPushButton;
class QSpinBox;
class jv_Comm;

namespace linktest {

/// Short pacing and silence for tests that are not about timing; the
/// simulator answers quickly and after the link has started listening.
constexpr int fastByteMs = 10;
constexpr int fastSilenceMs = 300;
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

/// The .jvd file the simulator exported for a register ("nv", 3), read whole.
QByteArray exportedFile(const QString &folder, const QString &bank, int reg);

} // namespace linktest

#endif
