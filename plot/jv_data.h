#ifndef JV_DATA_H
#define JV_DATA_H

#include "jv_faulttypes.h"
#include "jvdfile.h"

#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <memory>

#include <qcustomplot.h>

class QCheckBox;
class QFile;
class QMouseEvent;
class colorMenu;

/// One waveform on the plot: its record text, the decoded header and samples,
/// its trace, visibility check box, context menu and title.
class jv_data : public QObject
{
    Q_OBJECT

public:
    /// From one instrument reply; the reply is normalised in place.
    jv_data(QByteArray *data, QCustomPlot *plot, QString *name);
    /// From a waveform file; see fileLoad() for whether it holds a waveform.
    jv_data(QFile *file, QCustomPlot *plot);
    ~jv_data() override;

    quint16 getVelocity() const;
    void emitTitle();
    void emitErrorType();
    bool isSelected() const;
    void deselect();
    QColor penColor() const;

    /// What reading the file given to the constructor found: its error and
    /// reason (the record text and title it held are the record's own).
    const jvdfile::Loaded &fileLoad() const { return loaded; }
    /// Writes the record's file; false with a reason when it could not.
    bool writeFile(const QString &path, QString *reason);
    /// True for a record read from a file, and for one from the instrument
    /// once it has been written to a file.
    bool isInFile() const { return inFile; }

    QCheckBox *checkBox() const { return visibleBox; }
    QCPGraph *trace() const { return graph; }
    const QByteArray &recordText() const { return *rawText; }
    QString currentTitle() const { return title; }
    qint16 storedCursor1() const { return cursor1; }
    qint16 storedCursor2() const { return cursor2; }
    JV_FaultTypes storedFaultType() const { return faultType; }
    colorMenu *menu() const { return dataMenu; }

signals:
    void setCursors(double x1, double x2);
    void dataRemoved(jv_data *);
    void newTitle(QString);
    void errorType(JV_FaultTypes);

public slots:
    void contextMenu(QMouseEvent *event);
    void setColor(Qt::GlobalColor c);
    void removeGraph();
    void saveData();
    void saveData(QString path);
    void resetCursors();
    void dataVisible(bool v);
    void setTitle(QString t);

private:
    void decodeRecord();
    void makeTrace();

    QPointer<QCheckBox> visibleBox;
    colorMenu *dataMenu = nullptr;
    qint16 cursor2 = 0;
    qint16 cursor1 = 0;
    JV_FaultTypes faultType = NoFault;
    QSharedPointer<QCPGraphDataContainer> dataMap;
    std::unique_ptr<QByteArray> rawText;
    std::unique_ptr<QByteArray> header;
    QCustomPlot *plot = nullptr;
    QPointer<QCPGraph> graph;
    QString title;
    jvdfile::Loaded loaded;
    bool inFile = false;
};

#endif
