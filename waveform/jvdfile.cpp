#include "jvdfile.h"

#include <QBuffer>
#include <QSaveFile>

namespace jvdfile {

const char titleMarker[] = "<Title>";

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
    QSaveFile file(path);
    const QByteArray bytes = fileBytes(rawText, title);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
        || !file.commit()) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    return true;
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
