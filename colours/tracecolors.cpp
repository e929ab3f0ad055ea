/*
 * Hands out trace colours in a fixed order, reusing one once it is free.
 */
#include "tracecolors.h"

namespace tracecolors {

Qt::GlobalColor next(const QVector<QColor> &taken)
{
    static const Qt::GlobalColor sequence[] = {Qt::red,  Qt::blue,    Qt::green,     Qt::black,
                                               Qt::cyan, Qt::magenta, Qt::darkYellow};
    for (const Qt::GlobalColor color : sequence) {
        // Equality covers alpha too, so a translucent red leaves red free.
        if (!taken.contains(QColor(color)))
            return color;
    }
    return Qt::gray;
}

} // namespace tracecolors
