// Memory: what eight loaded waveforms add to the shown main window, and
// whether opening and removing a waveform over and over leaves anything
// behind.
#include "benchsupport.h"

#include "jv_data.h"
#include "jv_mainwindow.h"
#include "jvdataset.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <malloc.h>

namespace {

// 2 MB.
constexpr double loadGoalMiB = 2.0e6 / (1024.0 * 1024.0);
// No growth: less than a page's worth every ten cycles between cycle 100
// and the last (a record that stayed behind would cost tens of KiB each).
constexpr double growthGoalMiB = 0.25;

/// Lets the window settle: queued replots and repaints, and the records'
/// deferred deletion, which only the event loop carries out.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

/// Bytes the allocator has handed out and not had back (glibc).
double heapMiB()
{
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

struct Reading
{
    double rss = 0.0;
    double heap = 0.0;
};

Reading read()
{
    settle();
    // Freed memory the allocator still holds is not the program's.
    malloc_trim(0);
    return {bench::residentMiB(), heapMiB()};
}

} // namespace

int main(int argc, char *argv[])
{
    const bench::Environment environment;
    QApplication app(argc, argv);
    const int cycles = qMax(100, bench::intOption(app.arguments(), QStringLiteral("--cycles"), 1000));

    QTemporaryDir files;
    const QStringList paths = bench::writeWaveformFiles(files.path(), 8);
    if (paths.size() != 8) {
        bench::say(QStringLiteral("memory: could not write the waveform files"));
        return 1;
    }

    JV_MainWindow window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    jvDataSet *set = window.getDataSet();
    const Reading fresh = read();

    // One waveform opened and removed, so that what the process makes once
    // (the record's widgets' shared state, glyph caches) can be told apart
    // from what the waveforms themselves hold.
    set->openPath(paths.first());
    settle();
    set->records().first()->removeGraph();
    const Reading empty = read();

    for (const QString &path : paths)
        set->openPath(path);
    const Reading loaded = read();
    if (set->records().size() != 8) {
        bench::say(QStringLiteral("memory: the window took %1 of 8 waveforms").arg(set->records().size()));
        return 1;
    }

    // Cycles on the eighth slot, seven waveforms staying loaded.
    set->records().last()->removeGraph();
    int destroyed = 0;
    Reading at100, atEnd;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        set->openPath(paths.at(cycle % paths.size()));
        settle();
        jv_data *record = set->records().last();
        QObject::connect(record, &QObject::destroyed, [&destroyed] { ++destroyed; });
        record->removeGraph();
        settle();
        if (cycle == 100)
            at100 = read();
    }
    atEnd = read();
    if (destroyed != cycles || set->records().size() != 7 || window.getPlot()->graphCount() != 7) {
        bench::say(QStringLiteral("memory: after %1 cycles %2 records were deleted, %3 stay loaded, %4 traces")
                       .arg(cycles).arg(destroyed).arg(set->records().size())
                       .arg(window.getPlot()->graphCount()));
        return 1;
    }

    const double added = loaded.rss - fresh.rss;
    const double growth = atEnd.rss - at100.rss;
    bench::say(QStringLiteral("memory (%1 platform, window %2x%3)")
                   .arg(QGuiApplication::platformName())
                   .arg(window.width())
                   .arg(window.height()));
    bench::say(QStringLiteral("  resident: empty window %1 MiB, 8 waveforms loaded %2 MiB: %3 MiB added "
                              "(heap in use: %4 MiB added); goal <= 2 MB (%5 MiB): %6")
                   .arg(fresh.rss, 0, 'f', 2)
                   .arg(loaded.rss, 0, 'f', 2)
                   .arg(added, 0, 'f', 3)
                   .arg(loaded.heap - fresh.heap, 0, 'f', 3)
                   .arg(loadGoalMiB, 0, 'f', 2)
                   .arg(bench::verdict(added, loadGoalMiB)));
    bench::say(QStringLiteral("  of which the first waveform's one-time set-up %1 MiB, the eight waveforms' own %2 MiB")
                   .arg(empty.rss - fresh.rss, 0, 'f', 3)
                   .arg(loaded.rss - empty.rss, 0, 'f', 3));
    bench::say(QStringLiteral("  open and remove a waveform: resident after 100 cycles %1 MiB, after %2 %3 MiB "
                              "(heap in use %4 and %5 MiB)")
                   .arg(at100.rss, 0, 'f', 2)
                   .arg(cycles)
                   .arg(atEnd.rss, 0, 'f', 2)
                   .arg(at100.heap, 0, 'f', 3)
                   .arg(atEnd.heap, 0, 'f', 3));
    bench::say(QStringLiteral("  growth from cycle 100 to %1: %2 MiB resident, %3 KiB heap; goal <= %4 MiB: %5")
                   .arg(cycles)
                   .arg(growth, 0, 'f', 3)
                   .arg((atEnd.heap - at100.heap) * 1024.0, 0, 'f', 1)
                   .arg(growthGoalMiB, 0, 'f', 2)
                   .arg(bench::verdict(growth, growthGoalMiB)));
    bench::say(QStringLiteral("RESULT memory empty_mib=%1 loaded_mib=%2 added_mib=%3 cycle100_mib=%4 cycle%5_mib=%6 growth_mib=%7")
                   .arg(fresh.rss, 0, 'f', 2)
                   .arg(loaded.rss, 0, 'f', 2)
                   .arg(added, 0, 'f', 3)
                   .arg(at100.rss, 0, 'f', 2)
                   .arg(cycles)
                   .arg(atEnd.rss, 0, 'f', 2)
                   .arg(growth, 0, 'f', 3));
    return 0;
}
