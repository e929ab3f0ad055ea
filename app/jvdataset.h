#ifndef JVDATASET_H
#define JVDATASET_H

#include <QList>
#include <QObject>
#include <QStringList>

class JV_MainWindow;
class QCustomPlot;
class QMouseEvent;
class jv_data;

/// The waveforms on the plot, at most eight: makes them from instrument
/// replies and files, colours and connects them, and decides on every press on
/// the plot whether a trace was hit.
class jvDataSet : public QObject
{
    Q_OBJECT

public:
    explicit jvDataSet(JV_MainWindow *mainWindow);
    ~jvDataSet() override;

    jv_data *selectedData();
    /// The waveform the cursors were last set from (when it was added, or by
    /// its "Reset Cursors"), while it is on the plot; null otherwise.
    jv_data *cursorWaveform() const { return cursorsFrom; }
    Qt::GlobalColor nextColor() const;

    const QList<jv_data *> &records() const { return dataList; }
    /// Adds the waveform file at path, as "Open Waveform from Data File" does
    /// once a file is chosen. A file that holds no waveform adds nothing and
    /// leaves the view as it was; a message says why.
    void openPath(const QString &path);
    /// Adds the files in order; one message names those that did not fit.
    void openPaths(const QStringList &paths);
    /// Names, in one message, the waveforms from the instrument that arrived
    /// while the plot held eight and were not added, so they can be fetched
    /// again; says nothing when there are none. Called during a press on the
    /// plot, it waits until the press has been handled.
    void reportNotAdded();
    /// Writes every record to folder/<title>-<i>.jvd, replacing files of those
    /// names; returns the files that could not be written, each with its reason.
    QStringList saveAll(const QString &folder);
    /// The names saveAll writes, in record order.
    QStringList savePaths(const QString &folder) const;
    /// How many records came from the instrument and are in no file yet.
    int unsavedCount() const;
    /// "Save All Waveforms": asks for the folder (and before replacing files),
    /// saves and reports failures. True only when every record was saved.
    bool saveAllChosen();

signals:
    void noDataSelected(QMouseEvent *);
    /// A waveform has set the cursors to its stored positions.
    void cursorWaveformChanged();

public slots:
    void selectData(QMouseEvent *event);
    void openFile();
    void dataRemoved(jv_data *oldData);
    void handleNewData(QByteArray *newData, QString *dataName);
    void clearData();
    void bulkSave();

private:
    void connectRemoval(jv_data *record);
    /// "Remove from Plot" on a record: asks first when it is in no file.
    void removeAsked(jv_data *record);
    void connectFollowers(jv_data *record, bool followsTitleField);
    void showMessage(const QString &text);
    /// True when none of paths exists, or the user chose to replace them.
    bool replaceAllowed(const QStringList &paths);

    /// Adds one file, or returns false when the plot is full.
    bool openOne(const QString &path);

    QList<jv_data *> dataList;
    jv_data *cursorsFrom = nullptr;
    // The waveform whose fault type the panel shows.
    jv_data *faultShown = nullptr;
    // True while a press runs the pending work, where no message may open.
    bool pressing = false;
    bool reportWaiting = false;
    // Waveforms from the instrument dropped since the last reportNotAdded().
    QStringList notAdded;
    int maxData = 8;
    QCustomPlot *plot;
    JV_MainWindow *mainWindow;
};

#endif
