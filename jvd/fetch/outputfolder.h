#ifndef JVD_OUTPUTFOLDER_H
#define JVD_OUTPUTFOLDER_H

#include <QString>
#include <QStringList>

/// The folder a command writes its files into. prepare() makes it with its
/// missing parents and writes a trial file into it, before anything else
/// is asked of anyone; the folders it made go again with this object when
/// they are still empty, so a run that wrote nothing leaves nothing behind.
class OutputFolder
{
public:
    explicit OutputFolder(const QString &path);
    ~OutputFolder();
    OutputFolder(const OutputFolder &) = delete;
    OutputFolder &operator=(const OutputFolder &) = delete;

    /// Makes the folder and tries writing a file into it, removing the file
    /// again. False with the message when either fails, naming what stands
    /// in the way ("cannot make the folder a/b: a is a file, not a folder")
    /// or the system's reason ("cannot make the folder /proc/a: No such
    /// file or directory"); the folders made on the way are then gone.
    bool prepare(QString *message);

private:
    void removeMade();

    QString folder;
    QStringList made;   ///< the folders prepare() made, outermost first
};

#endif
