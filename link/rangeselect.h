#ifndef RANGESELECT_H
#define RANGESELECT_H

#include <QString>
#include <QWidget>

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
    QString getMemType() const { return memType; }

private slots:
    void setRegisterRange(QString = QString());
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
    QString memType;
};

#endif
