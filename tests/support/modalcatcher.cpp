#include "modalcatcher.h"

#include <QAbstractButton>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

ModalCatcher::ModalCatcher(Handler handler) : handler(std::move(handler))
{
    connect(&timer, &QTimer::timeout, this, &ModalCatcher::poll);
    timer.start(10);
}

QString modalText(QWidget *modal)
{
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        return box->text();
    return modal->windowTitle();
}

void ModalCatcher::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == lastHandled || !modal->isVisible())
        return;
    lastHandled = modal;
    ++count;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        texts.append(box->text());
        informativeTexts.append(box->informativeText());
        windowTitles.append(box->windowTitle());
        hadParent.append(box->parentWidget() != nullptr);
        icons.append(int(box->icon()));
    }
    if (handler) {
        handler(modal);
        return;
    }
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        box->accept();
}

bool ModalCatcher::waitFor(int wanted, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (count < wanted && clock.elapsed() < timeoutMs)
        QTest::qWait(10);
    return count >= wanted;
}

void dismiss(QWidget *modal)
{
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        box->accept();
    else
        modal->close();
}

ModalCatcher::Handler pressing(const QString &button)
{
    return [button](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            for (QAbstractButton *candidate : box->buttons()) {
                if (candidate->text() == button) {
                    candidate->click();
                    return;
                }
            }
        }
        // Anything else, or a box without that button, is left so the test sees it.
        modal->close();
    };
}

void chooseInFileDialog(QFileDialog *dialog, const QString &path)
{
    dialog->selectFile(path);
    // selectFile leaves the name field alone once it has the keyboard focus,
    // and whether the focus has arrived yet depends on timing; a name typed
    // as a whole path counts the same.
    if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        name->setText(path);
    // QFileDialog checks the choice in its own accept(), reached through QDialog.
    static_cast<QDialog *>(dialog)->accept();
}
