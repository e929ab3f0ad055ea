/*
 * Builds and runs a modal dialog that picks a memory, a first register and a count of waveforms.
 * The constructor returns only once the dialog has ended, so the caller can read the getters
 * straight after it. The memory shown bounds the register box, and a change of register bounds the
 * count. Only Get Data copies the boxes into the members; after a cancel or close the count is 0
 * and the memory unset.
 */
#include "rangeselect.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using commandframing::Memory;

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
    // The labels and buttons were made without a parent; installing the layout makes the dialog
    // their parent.
    dialog->setLayout(layout);

    memTypeBox->addItem(tr("Non-Volatile Memory"), int(Memory::NonVolatile));
    memTypeBox->addItem(tr("Volatile Memory"), int(Memory::Volatile));

    connect(getButton, &QPushButton::clicked, this, &rangeSelect::doneButton);
    connect(cancel, &QPushButton::clicked, this, &rangeSelect::cancelButton);
    connect(memTypeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &rangeSelect::setRegisterRange);
    connect(registerBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &rangeSelect::setValidLength);
    getButton->setDefault(true);

    // The combo box took its first item before its signal was connected, so the first register
    // range is set by hand.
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

Memory rangeSelect::shownMemory() const
{
    return Memory(memTypeBox->currentData().toInt());
}

void rangeSelect::setRegisterRange()
{
    registerBox->setMinimum(commandframing::firstRegister);
    registerBox->setMaximum(commandframing::highestRegister(shownMemory()));
}

// A retrieval reads consecutive registers and stops at the memory's last one.
void rangeSelect::setValidLength(int value)
{
    lengthBox->setMinimum(1);
    // If the highest register were 20 and the start 18, 20 + 1 - 18 = 3 registers would remain
    // (18, 19 and 20), so the count would stop at 3, or at mostPerRetrieval if that is lower.
    lengthBox->setMaximum(qMin(commandframing::mostPerRetrieval, commandframing::highestRegister(shownMemory()) + 1 - value));
}

void rangeSelect::doneButton()
{
    // The member holds 0 to 255, so a larger box value would wrap: 256 would become 0.
    selRegister = uchar(registerBox->value());
    selLength = uchar(lengthBox->value());
    selMemory = shownMemory();
    dialog->done(1);
}

void rangeSelect::cancelButton()
{
    selLength = 0;
    dialog->done(0);
}
