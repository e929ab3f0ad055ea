/*
 * Puts a modal warning with three buttons before the user and turns the answer into leave to go on
 * or a stop.
 */
#include "unsavedquestion.h"

#include <QMessageBox>
#include <QPushButton>

namespace unsavedquestion {

bool mayGoOn(QWidget *parent, const QString &text, const QString &saveButton, const QString &goOnButton,
             const std::function<bool()> &save)
{
    QMessageBox question(parent);
    question.setIcon(QMessageBox::Warning);
    question.setText(text);
    QPushButton *saveFirst = question.addButton(saveButton, QMessageBox::AcceptRole);
    QPushButton *goOn = question.addButton(goOnButton, QMessageBox::DestructiveRole);
    QPushButton *cancel = question.addButton(QMessageBox::Cancel);
    question.setDefaultButton(cancel);
    question.setEscapeButton(cancel);
    question.exec();
    if (question.clickedButton() == goOn)
        return true;
    // save() runs only when its button was clicked. A save that returns false stops the caller
    // just as Cancel does.
    return question.clickedButton() == saveFirst && save();
}

} // namespace unsavedquestion
