#ifndef VELOCITYMARK_H
#define VELOCITYMARK_H

#include "measurement.h"

#include <QPalette>
#include <QString>

class QAction;
class QLineEdit;

/// The note for the box's text while no waveform is selected and the cursors
/// were last set from the waveform `name`, recorded at `recordedThousandths`:
/// marked as for a selected waveform, in words that say which waveform to
/// select for Reset Vp.
measurement::VelocityNote cursorWaveformNote(const QString &boxText, int recordedThousandths,
                                             const QString &name);

/// Marks the Velocity box while the distance beside it rests on a doubtful
/// Vp: a tinted box with a warning sign, and the reason in its tooltip. The
/// mark is drawn in the box itself, so a printout of the window carries it.
class VelocityMark
{
public:
    explicit VelocityMark(QLineEdit *box);

    /// Shows `note`, or takes the mark away for a note of kind None.
    void show(const measurement::VelocityNote &note);
    measurement::VelocityNote::Kind shown() const { return kind; }

private:
    QLineEdit *box;
    QAction *sign;
    QPalette plain;
    measurement::VelocityNote::Kind kind = measurement::VelocityNote::None;
    QString text;
};

#endif
