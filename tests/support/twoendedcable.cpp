/*
 * Turns the description of one cable into what an instrument at either end would record. scene()
 * mirrors the distances for end B, trace() renders that scene, and writeFile() stores the samples
 * as a record with its cursors on the launch and the fault.
 */
#include "twoendedcable.h"

#include "recordfixtures.h"

#include <algorithm>

namespace cabletest {

traceshape::Scene Cable::scene(int end) const
{
    traceshape::Scene scene;
    scene.vp = vp;
    scene.noise = 120.0;
    scene.wander = 200.0;
    // The same cable and end give the same seed: delay 120 and span 300 make 2500 for end A, 2501
    // for end B.
    scene.seed = quint64(1000 + end + 10 * delay + span);
    // In order along the cable as this end sees it.
    std::vector<traceshape::Discontinuity> along;
    // With the defaults a step is 3.96 m, so a splice at 50 lies 198 m from A and 1188 - 198 = 990
    // m from B.
    for (const int at : splices)
        along.push_back({end == 0 ? at * step() : length() - at * step(), -0.15});
    along.push_back({end == 0 ? fault() : length() - fault(), end == 0 ? gammaA : gammaB});
    std::sort(along.begin(), along.end(), [](const auto &x, const auto &y) { return x.metres < y.metres; });
    if (farEnd != 0.0)
        along.push_back({length(), farEnd});
    scene.discontinuities = along;
    return scene;
}

QVector<quint16> Cable::trace(int end) const
{
    return traceOf(scene(end));
}

QString Cable::writeFile(int end, const QString &folder, const QString &fileName, quint16 storedVp,
                         const QString &title) const
{
    const QVector<quint16> samples = trace(end);
    fixtures::Record record;
    record.velocity = storedVp;
    record.cursor1 = traceshape::kLaunchSample;
    // A fault at 120 of 300 samples puts the cursor 120 past the launch from A, 180 from B.
    record.cursor2 = traceshape::kLaunchSample + (end == 0 ? delay : span - delay);
    record.faultCode = 2;
    record.sample = [samples](int k) { return samples.value(k); };
    return fixtures::writeRecordFile(folder, fileName, record, title);
}

QVector<quint16> traceOf(const traceshape::Scene &scene)
{
    const traceshape::Trace t = traceshape::render(scene);
    return QVector<quint16>(t.samples.begin(), t.samples.end());
}

} // namespace cabletest
