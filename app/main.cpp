#include "jv_mainwindow.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    JV_MainWindow window;
    window.setWindowIcon(QIcon(QStringLiteral(":/icons/ZEV.png")));
    window.show();
    return app.exec();
}
