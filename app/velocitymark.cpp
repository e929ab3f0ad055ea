#include "velocitymark.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QStyle>

measurement::VelocityNote cursorWaveformNote(const QString &boxText, int recordedThousandths,
                                             const QString &name)
{
    measurement::VelocityNote note = measurement::velocityNote(boxText, recordedThousandths);
    const measurement::VelocityNote typedOnly = measurement::velocityNote(boxText, std::nullopt);
    // Only the typed text is doubtful, or nothing is: the waveform adds no line.
    if (note.text == typedOnly.text)
        return note;
    QStringList lines;
    if (!typedOnly.text.isEmpty())
        lines << typedOnly.text;
    lines << QCoreApplication::translate("VelocityMark",
                                         "The cursors were set from %1, recorded at Vp %2: select it for Reset Vp")
                 .arg(name, measurement::vpText(recordedThousandths));
    note.text = lines.join(QLatin1Char('\n'));
    return note;
}

VelocityMark::VelocityMark(QLineEdit *box)
    : box(box),
      sign(box->addAction(box->style()->standardIcon(QStyle::SP_MessageBoxWarning), QLineEdit::TrailingPosition)),
      plain(box->palette())
{
    sign->setVisible(false);
}

void VelocityMark::show(const measurement::VelocityNote &note)
{
    // Runs on every cursor move of a drag: only a change touches the box.
    if (note.kind == kind && note.text == text)
        return;
    kind = note.kind;
    text = note.text;
    QPalette palette = plain;
    if (kind != measurement::VelocityNote::None) {
        // Amber for a Vp that disagrees with the waveform's own, red for one
        // the program does not compute with.
        const QColor tint = kind == measurement::VelocityNote::Unusable ? QColor(255, 200, 200) : QColor(255, 228, 160);
        palette.setColor(QPalette::Base, tint);
    }
    box->setPalette(palette);
    box->setToolTip(text);
    sign->setToolTip(text);
    sign->setVisible(kind != measurement::VelocityNote::None);
}
