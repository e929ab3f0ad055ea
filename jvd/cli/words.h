#ifndef JVD_WORDS_H
#define JVD_WORDS_H

#include <QCoreApplication>
#include <QString>

namespace jvd {

/// The tool's words in the user's language. Their translation context is
/// "jvd", the one QT_TRANSLATE_NOOP("jvd", ...) marks in the option tables.
inline QString tr(const char *text)
{
    return QCoreApplication::translate("jvd", text);
}

} // namespace jvd

#endif
