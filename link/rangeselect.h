#ifndef RANGESELECT_H
#define RANGESELECT_H

#include "commandframing.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QDialog;
class QSpinBox;

/// Asks what to fetch from the instrument: memory type, first register and
/// number of waveforms. The constructor runs the dialog modally.
class rangeSelect : public QWidget
{
    Q_OBJECT

public:
    explicit rangeSelect(QWidget *parent);
    ~rangeSelect() override;

    /// Number of waveforms; 0 when the dialog was cancelled or closed.
    uchar getLength() const { return selLength; }
    uchar getRegister() const { return selRegister; }
    /// The memory chosen; none when the dialog was cancelled or closed.
    std::optional<commandframing::Memory> memory() const { return selMemory; }

private slots:
    void setRegisterRange();
    void setValidLength(int value);
    void doneButton();
    void cancelButton();

private:
    QDialog *dialog;
    QComboBox *memTypeBox;
    QSpinBox *registerBox;
    QSpinBox *lengthBox;
    uchar selRegister = 0;
    uchar selLength = 0;
    std::optional<commandframing::Memory> selMemory;

    /// The memory the combo box shows, told by its item's data, never by the
    /// text a translation may change.
    commandframing::Memory shownMemory() const;
};

#endif
