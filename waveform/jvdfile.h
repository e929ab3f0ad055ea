#ifndef JVDFILE_H
#define JVDFILE_H

#include <QByteArray>
#include <QString>

class QFile;
class QIODevice;

/// The ".jvd" waveform file: the record text, a line feed, "<Title>" and the
/// title in UTF-8.
namespace jvdfile {

// Defined here so its length is known where it is used: Qt 6 searches a
// QByteArray only for text whose length it can tell.
inline constexpr char titleMarker[] = "<Title>";

struct Contents
{
    QByteArray rawText;
    QString title;
};

/// The exact bytes of a file holding this record text and title.
QByteArray fileBytes(const QByteArray &rawText, const QString &title);

/// Reads a file's lines from an open device. A line holding the title marker
/// gives the title (the last such line wins, read whole whatever its length);
/// every other line goes into the record text unchanged.
Contents read(QIODevice &device);

/// Same, from bytes, read as text so that CR LF line ends read as LF.
Contents parse(const QByteArray &bytes);

/// Writes the file through a save file that replaces the old one only once
/// everything is written. Returns false with a reason when it could not.
bool write(const QString &path, const QByteArray &rawText, const QString &title,
           QString *errorText);

constexpr qint64 maxFileBytes = 1024 * 1024;   // a waveform file is a few kilobytes

/// True when the record text gives 1024 numbers without the number reader stopping early.
bool holdsWaveform(const QByteArray &rawText);

enum class LoadError { None, CannotRead, TooLarge, NotWaveform };

struct Loaded
{
    Contents contents;
    LoadError error = LoadError::None;
    QString reason;
};

/// Reads a waveform file: refuses one larger than maxFileBytes before reading it, one that cannot
/// be read (reason = the file's errorString()), and one whose text holds no waveform.
Loaded load(const QString &path);

/// The same from a file object, opened read-only here unless the caller has
/// opened it already.
Loaded load(QFile &file);

/// One sentence naming the file (native separators) and what is wrong; the window's box and the
/// command-line tool both show it.
QString loadErrorMessage(const QString &path, const Loaded &loaded);

/// The text the window's title line starts with, and so the title a waveform
/// from the instrument is saved with until someone types another there.
QString startTitle();

/// A title on one line, for places that show it as a single line: the
/// whitespace at its ends dropped and each run of line breaks, with any
/// whitespace around them, made one space ("A \n\n B" gives "A B"). Spaces
/// within a line stay as typed.
QString oneLine(const QString &title);

/// A title made fit to stand in a file name on any desktop system: every
/// character that Windows, macOS or Linux refuses in a name becomes '_'.
QString safeFileName(const QString &title);

} // namespace jvdfile

#endif
