#include "rangeselect.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
const char nonVolatile[] = "Non-Volatile Memory";
const char volatileMemory[] = "Volatile Memory";
}

rangeSelect::rangeSelect(QWidget *parent)
    : QWidget(parent),
      dialog(new QDialog(this)),
      memTypeBox(new QComboBox(dialog)),
      registerBox(new QSpinBox(dialog)),
      lengthBox(new QSpinBox(dialog))
{
    auto *memTypeLabel = new QLabel(tr("Select Memory Type"));
    auto *registerLabel = new QLabel(tr("Select Register"));
    auto *lengthLabel = new QLabel(tr("How Many Waveforms?"));
    auto *getButton = new QPushButton(tr("Get Data"));
    auto *cancel = new QPushButton(tr("Cancel"));

    auto *registerColumn = new QVBoxLayout;
    registerColumn->addWidget(registerLabel);
    registerColumn->addWidget(registerBox);
    auto *lengthColumn = new QVBoxLayout;
    lengthColumn->addWidget(lengthLabel);
    lengthColumn->addWidget(lengthBox);
    auto *choiceRow = new QHBoxLayout;
    choiceRow->addLayout(registerColumn);
    choiceRow->addLayout(lengthColumn);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(getButton);
    buttonRow->addWidget(cancel);
    auto *layout = new QVBoxLayout;
    layout->addWidget(memTypeLabel);
    layout->addWidget(memTypeBox);
    layout->addLayout(choiceRow);
    layout->addLayout(buttonRow);
    dialog->setLayout(layout);

    memTypeBox->addItem(tr(nonVolatile));
    memTypeBox->addItem(tr(volatileMemory));

    connect(getButton, &QPushButton::clicked, this, &rangeSelect::doneButton);
    connect(cancel, &QPushButton::clicked, this, &rangeSelect::cancelButton);
    connect(memTypeBox, &QComboBox::currentTextChanged, this, &rangeSelect::setRegisterRange);
    connect(registerBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &rangeSelect::setValidLength);
    getButton->setDefault(true);

    setRegisterRange();
    dialog->exec();

    // The labels and buttons are only needed while the dialog runs.
    delete memTypeLabel;
    delete registerLabel;
    delete lengthLabel;
    delete getButton;
    delete cancel;
}

rangeSelect::~rangeSelect()
{
    dialog->close();
}

void rangeSelect::setRegisterRange(QString)
{
    const QString current = memTypeBox->currentText();
    if (current == tr(nonVolatile)) {
        registerBox->setMinimum(1);
        registerBox->setMaximum(255);
    } else if (current == tr(volatileMemory)) {
        registerBox->setMinimum(1);
        registerBox->setMaximum(8);
    }
}

void rangeSelect::setValidLength(int value)
{
    const QString current = memTypeBox->currentText();
    if (current == tr(volatileMemory)) {
        lengthBox->setMinimum(1);
        lengthBox->setMaximum(9 - value);
    } else if (current == tr(nonVolatile)) {
        lengthBox->setMinimum(1);
        lengthBox->setMaximum(qMin(8, 256 - value));
    }
}

void rangeSelect::doneButton()
{
    selRegister = uchar(registerBox->value());
    selLength = uchar(lengthBox->value());
    memType = memTypeBox->currentText();
    dialog->done(1);
}

void rangeSelect::cancelButton()
{
    selLength = 0;
    dialog->done(0);
}
