#include "jvdfile.h"

#include "checkedwriter.h"
#include "recordcodec.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace jvdfile {

QByteArray fileBytes(const QByteArray &rawText, const QString &title)
{
    QByteArray bytes = rawText;
    bytes += (QLatin1Char('\n') + QLatin1String(titleMarker) + title).toUtf8();
    return bytes;
}

Contents read(QIODevice &device)
{
    Contents contents;
    const QString marker = QLatin1String(titleMarker);
    while (!device.atEnd()) {
        const QByteArray line = device.readLine();
        if (line.isEmpty())
            break;
        // With its length given, a NUL byte decodes as U+0000 instead of
        // ending the line early.
        QString s = QString::fromUtf8(line.constData(), line.size());
        if (s.contains(marker)) {
            contents.title = s.remove(marker);
        } else {
            contents.rawText += line;
        }
    }
    return contents;
}

Contents parse(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    return read(buffer);
}

bool write(const QString &path, const QByteArray &rawText, const QString &title,
           QString *errorText)
{
    return checkedwriter::writeFile(path, fileBytes(rawText, title), errorText);
}

bool holdsWaveform(const QByteArray &rawText)
{
    // Every one of the 1024 reads must take something from the text: a
    // number, or a separator standing alone (an empty number). A read that
    // takes nothing met a foreign character or the end of the text.
    recordcodec::NumberReader reader(rawText);
    for (int n = 0; n < recordcodec::recordBytes; ++n) {
        const int before = reader.position();
        reader.next();
        if (reader.position() == before)
            return false;
    }
    return true;
}

Loaded load(const QString &path)
{
    QFile file(path);
    return load(file);
}

Loaded load(QFile &file)
{
    Loaded loaded;
    // Raw bytes here; parse() reads their lines as text.
    if (!file.isOpen() && !file.open(QIODevice::ReadOnly)) {
        loaded.error = LoadError::CannotRead;
        loaded.reason = file.errorString();
        return loaded;
    }
    if (!file.isSequential() && file.size() > maxFileBytes) {
        loaded.error = LoadError::TooLarge;
        return loaded;
    }
    // A device without a size (a pipe, a character device) is read no
    // further than one byte past the limit.
    const QByteArray bytes = file.read(maxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        loaded.error = LoadError::CannotRead;
        loaded.reason = file.errorString();
        return loaded;
    }
    if (bytes.size() > maxFileBytes) {
        loaded.error = LoadError::TooLarge;
        return loaded;
    }
    loaded.contents = parse(bytes);
    if (!holdsWaveform(loaded.contents.rawText))
        loaded.error = LoadError::NotWaveform;
    return loaded;
}

QString loadErrorMessage(const QString &path, const Loaded &loaded)
{
    const QString name = QDir::toNativeSeparators(path);
    switch (loaded.error) {
    case LoadError::None:
        break;
    case LoadError::CannotRead:
        return QCoreApplication::translate("jvdfile", "Could not open %1: %2").arg(name, loaded.reason);
    case LoadError::TooLarge:
        return QCoreApplication::translate("jvdfile", "%1 is too large to be a Jorvel waveform file.")
            .arg(name);
    case LoadError::NotWaveform:
        return QCoreApplication::translate("jvdfile", "%1 is not a Jorvel waveform file.").arg(name);
    }
    return QString();
}

QString startTitle()
{
    return QCoreApplication::translate("JV_MainWindow", "Jorvel Title");
}

QString oneLine(const QString &title)
{
    static const QRegularExpression lineBreaks(QStringLiteral("\\s*[\r\n]\\s*"));
    return title.trimmed().replace(lineBreaks, QStringLiteral(" "));
}

QString safeFileName(const QString &title)
{
    static const QString refused = QStringLiteral("<>:\"/\\|?*");
    QString name = title;
    for (QChar &c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || refused.contains(c))
            c = QLatin1Char('_');
    }
    return name;
}

} // namespace jvdfile
