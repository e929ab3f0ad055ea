#ifndef MANUALOPENER_H
#define MANUALOPENER_H

#include <QObject>
#include <QString>

/// Opens the manual with the desktop's application for it and reports when
/// that could not be done. Where the desktop opens documents with xdg-open,
/// that program is run and watched: it fails when it finds no application,
/// or when the one it starts fails at once (a browser that will not run as
/// root). Elsewhere Qt's desktop services open the file, and report only
/// that there is nothing to open it with. An opener that hands the file on
/// and succeeds cannot tell what the application does afterwards.
class ManualOpener : public QObject
{
    Q_OBJECT

public:
    /// A failure of the opener is reported up to `watchMs` after the start;
    /// later the application it waits on has shown itself, and its end is
    /// the user's closing it.
    explicit ManualOpener(QObject *parent = nullptr, int watchMs = 10000);
    ~ManualOpener() override;

    void open(const QString &path);

signals:
    void failed(const QString &path);

private:
    int watchMs;
};

#endif
