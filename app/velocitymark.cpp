#include "velocitymark.h"

#include <QAction>
#include <QLineEdit>
#include <QStyle>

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
        // no cable has.
        const QColor tint = kind == measurement::VelocityNote::Unusable ? QColor(255, 200, 200) : QColor(255, 228, 160);
        palette.setColor(QPalette::Base, tint);
    }
    box->setPalette(palette);
    box->setToolTip(text);
    sign->setToolTip(text);
    sign->setVisible(kind != measurement::VelocityNote::None);
}
