#include "unsavedquestion.h"

#include <QMessageBox>
#include <QPushButton>

namespace unsavedquestion {

Answer ask(QWidget *parent, const QString &text, const QString &saveButton, const QString &goOnButton)
{
    QMessageBox question(parent);
    question.setIcon(QMessageBox::Warning);
    question.setText(text);
    QPushButton *save = question.addButton(saveButton, QMessageBox::AcceptRole);
    QPushButton *goOn = question.addButton(goOnButton, QMessageBox::DestructiveRole);
    QPushButton *cancel = question.addButton(QMessageBox::Cancel);
    question.setDefaultButton(cancel);
    question.setEscapeButton(cancel);
    question.exec();
    if (question.clickedButton() == save)
        return Answer::Save;
    if (question.clickedButton() == goOn)
        return Answer::GoOn;
    return Answer::Cancel;
}

} // namespace unsavedquestion
