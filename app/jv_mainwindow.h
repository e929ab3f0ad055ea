#ifndef JV_MAINWINDOW_H
#define JV_MAINWINDOW_H

#include "jv_faulttypes.h"

#include <QList>
#include <QMainWindow>
#include <QPalette>
#include <QSerialPortInfo>
#include <QString>

#include <memory>

#include <qcustomplot.h>

namespace Ui {
class JV_MainWindow;
}

class JV_Cursors;
class ManualOpener;
class QActionGroup;
class QCloseEvent;
class QMouseEvent;
class QScrollBar;
class QVBoxLayout;
class VelocityMark;
class customZoom;
class jvDataSet;
class jv_Comm;
class jv_data;

/// The one window: title, plot, scroll bars, waveform boxes, measurement
/// panel and menus; it owns the link, the waveform set, the cursors and the zoom.
class JV_MainWindow : public QMainWindow
{
    Q_OBJECT
    // The set routes presses that hit no trace to the private clickSetCursor.
    friend class jvDataSet;

public:
    explicit JV_MainWindow(QWidget *parent = nullptr);
    ~JV_MainWindow() override;

    QCustomPlot *getPlot() const;
    QString getTitle() const;
    /// Puts a waveform's visibility box into the column right of the plot.
    void addDataBox(QWidget *box);
    /// Rebuilds "Communications Port" from port names, as updatePorts does
    /// from the link's port list.
    void fillPortMenu(const QStringList &portNames);
    /// Adds a device the port list may not hold (a pseudo-terminal, a link)
    /// to "Communications Port" for good, checks it and names it in the link.
    void usePort(const QString &device);

    JV_Cursors *getCursors() const { return cursors; }
    jvDataSet *getDataSet() const { return dataSet; }
    jv_Comm *getComm() const { return comm; }
    customZoom *getZoom() const { return zoom; }
    QScrollBar *verticalBar() const { return vertScrollBar; }

signals:
    void titleChanged(QString);

private slots:
    void updateDistance(double distance);
    void updatePorts(QList<QSerialPortInfo> *portList);
    void getJVData();
    void unitChanged(QString);
    void aboutJV();
    void saveFile();
    void zoomArea();
    void clickSetCursor(QMouseEvent *event);
    void printDialog();
    void horzScrollBarChanged(int value);
    void vertScrollBarChanged(int value);
    void setTitle(QString);

public slots:
    void updateVelocity(double);
    void updateDistance();
    void resetZoom();
    void dataRemoved(jv_data *);
    void xAxisChanged(QCPRange range);
    void yAxisChanged(QCPRange range);
    void standardView();
    void changeTitle(QString);
    void updateError(JV_FaultTypes);
    void resetVelocity();
    void openManual();

protected:
    /// Exit and the window's close button ask first while waveforms from the
    /// instrument are on the plot and in no file.
    void closeEvent(QCloseEvent *event) override;

private:
    /// True when the window may close: nothing unsaved, or the user chose
    /// Quit, or Save All… saved every waveform.
    bool mayQuit();
    /// "Clear Plot": asks first while waveforms from the instrument are in no file.
    void clearPlot();
    /// Marks the Velocity box while its Vp is no usable one, or not the one
    /// the selected waveform was recorded at (with none selected, the one the
    /// cursors were last set from): after a velocity edit, a press on the
    /// plot, cursors set from a waveform and a removal.
    void updateVelocityMark();
    void restoreUnit();
    void storeUnit();
    void message(const QString &text);
    /// "Clear JV Memory": asks, and clears the instrument only on Clear.
    void clearInstrument();
    /// Says that the manual at `path` could not be opened, and where it is.
    void manualNotOpened(const QString &path);

    JV_Cursors *cursors = nullptr;
    Ui::JV_MainWindow *ui;
    jv_Comm *comm = nullptr;
    jvDataSet *dataSet = nullptr;
    customZoom *zoom = nullptr;
    QVBoxLayout *dataBoxLayout = nullptr;
    QActionGroup *portGroup = nullptr;
    QScrollBar *vertScrollBar = nullptr;
    // Until the first "Full Size" the vertical bar works within the standard view.
    double yFullLower = 0.0;
    double yFullUpper = 60000.0;
    QString version;
    // The device given with usePort, and the menu entry that stands for it.
    QString extraPort;
    QString extraPortEntry;
    QPalette titlePalette;
    std::unique_ptr<VelocityMark> velocityMark;
    ManualOpener *manualOpener = nullptr;
};

#endif
