/*
 * Rewords a parser's refusal by matching the option names it did not know against the raw
 * arguments, falling back to its error text when none match.
 */
#include "optioncomplaint.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("OptionComplaint", text);
}

/// Qt's words ("Missing value after '--vp'.") lower case, without the full stop.
QString inProgramStyle(const QString &text)
{
    QString styled = text;
    if (styled.endsWith(QLatin1Char('.')))
        styled.chop(1);
    // Text that was empty or only a full stop has no first character to lower.
    if (!styled.isEmpty())
        styled[0] = styled.at(0).toLower();
    return styled;
}

} // namespace

QString optionComplaint(const QCommandLineParser &parser, const QStringList &arguments)
{
    const QStringList unknown = parser.unknownOptionNames();
    QStringList typed;
    for (const QString &word : arguments.mid(1)) {
        // Words after a bare "--" are positional, so a dash there starts no option.
        if (word == QLatin1String("--"))
            break;
        if (word.size() < 2 || !word.startsWith(QLatin1Char('-')))
            continue;
        // Cuts off a value, so "--bogus=3" is looked up and reported as "--bogus".
        const QString written = word.section(QLatin1Char('='), 0, 0);
        bool named = false;
        if (written.startsWith(QLatin1String("--"))) {
            named = unknown.contains(written.mid(2));
        } else {
            // "-xy" is read as the short options x and y.
            for (const QChar letter : written.mid(1))
                named = named || unknown.contains(QString(letter));
        }
        if (named && !typed.contains(written))
            typed.append(written);
    }
    if (typed.isEmpty())
        return inProgramStyle(parser.errorText());
    if (typed.size() == 1)
        return tr("unknown option '%1'").arg(typed.first());
    // The separator closes one quote and opens the next, giving '--a', '-x'.
    return tr("unknown options '%1'").arg(typed.join(QLatin1String("', '")));
}
