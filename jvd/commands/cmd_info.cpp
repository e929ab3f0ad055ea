/*
 * Reduces each given waveform file to a Summary and prints it either as labelled lines or as a
 * JSON object. Both forms are made from the same Summary, so the figures are worked out in one
 * place and cannot differ between them. The loop over the files is left to cli::eachWaveform,
 * which gets one callback per form. The only option that affects the figures is the Vp error, read
 * once and applied to all the files.
 */
#include "cli.h"
#include "commands.h"
#include "faultwords.h"
#include "jvdfile.h"
#include "measurement.h"
#include "words.h"

#include <QDir>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>

using jvd::tr;

namespace {

const QString jsonOption = QStringLiteral("json");

} // namespace

cli::CommandHelp infoHelp()
{
    return {QStringLiteral("jvd info [--json] [--vp-error E] FILE..."),
            tr("Prints what each waveform file holds: its title, the stored Vp as the Velocity box\n"
               "shows it, the fault type (\"none\" when the instrument stored no fault), the two\n"
               "stored cursor positions in samples, the distance between them in metres and feet\n"
               "for the stored Vp (one decimal, as the window shows it) with its worst-case error,\n"
               "the number of samples and the lowest and highest amplitude. Each cursor stands\n"
               "within half a sample of the true point, so the distance is good to one sample\n"
               "step (6 x Vp metres), written \"133.9 m \u00b1 3.8 m\", the error rounded up. A\n"
               "title of several lines is shown on one line. Files that cannot be read are named\n"
               "on standard error; the others are still shown.\n"
               "\n"
               "When the instrument stored a fault (Dead Short, Short, Resistive Short or Open)\n"
               "and the first fault the trace itself shows past the launch pulse (not an echo,\n"
               "not minor; its kind from its rho, as jvd reflections gives it) is of another\n"
               "kind, a line \"note:\" says so, such as \"the trace shows a short (rho -0.62) at\n"
               "sample 120 where the instrument stored Open\". A partial open counts as the\n"
               "instrument's Open, which covers every rise. A stored \"none\" gets no note: a\n"
               "good cable's far end shows as an open.\n"),
            {{{jsonOption}, QString(),
              QT_TRANSLATE_NOOP("jvd", "a JSON array, one object per readable file, with the keys file,\n"
                                       "title, vp, fault, fault_code, cursor1, cursor2, distance_m,\n"
                                       "distance_ft, distance_error_m, distance_error_ft, samples,\n"
                                       "amplitude_min, amplitude_max, trace_fault (the trace's first\n"
                                       "fault: kind, sample, rho and rho_error; null when it shows\n"
                                       "none) and fault_note (the note's text, or null)")},
             cli::vpErrorOption()},
            QString()};
}

namespace {

// What both output forms show of one file. Several figures are kept in the form already rounded
// for display, and the JSON turns those texts back into numbers.
struct Summary
{
    QString file;
    QString title;
    QString vp;
    QString fault;
    int faultCode = 0;
    int cursor1 = 0;
    int cursor2 = 0;
    measurement::DistanceWithError distance;
    int samples = 0;
    // Lowest and highest stay 0 for a record without samples, which looks the same as a flat trace
    // at 0; the samples count tells the two apart.
    int lowest = 0;
    int highest = 0;
    // Empty when the trace shows no fault, which becomes null in the JSON; the text form does not
    // print this field.
    std::optional<reflections::Event> traceFault;
    QString note;   ///< empty when the trace agrees with the stored fault, or none was stored
};

Summary summarise(const cli::Waveform &waveform, double vpError)
{
    const recordcodec::DecodedRecord &record = waveform.record;
    Summary s;
    s.file = QDir::toNativeSeparators(waveform.path);
    s.title = waveform.title;
    // The velocity is narrowed to a signed 16-bit value before it is formatted, so a raw 65535
    // would be shown as -1.
    s.vp = measurement::vpText(qint16(record.velocity()));
    s.faultCode = int(record.faultType);
    s.fault = measurement::faultTypeText(record.faultType);
    // An empty name stands for no stored fault. The JSON gets this translated word as well, so
    // fault_code is the key that does not depend on the language.
    if (s.fault.isEmpty())
        s.fault = tr("none");
    s.cursor1 = record.cursor1;
    s.cursor2 = record.cursor2;
    const double gap = measurement::cursorDistance(record.cursor1, record.cursor2);
    const double vp = cli::storedVp(record);
    s.distance = measurement::distanceWithError(gap, vp, vpError);
    s.samples = record.samples.size();
    // The guard is needed because minmax_element returns the end iterator for an empty range,
    // which must not be dereferenced. For the samples 5, -3, 9 the pair is -3 and 9.
    if (!record.samples.isEmpty()) {
        const auto [low, high] = std::minmax_element(record.samples.begin(), record.samples.end());
        s.lowest = *low;
        s.highest = *high;
    }
    // The events are found once and serve both the trace's fault and the note, so the two judge
    // the same reflections.
    const QVector<reflections::Event> events = reflections::findEvents(record.samples);
    s.traceFault = faultwords::firstFault(events);
    s.note = faultwords::storedKindDiffers(record.faultType, events);
    return s;
}

void writeText(const Summary &s, QTextStream &out)
{
    // Labels are padded to 11 characters with their colon: "amplitude:" takes 10 and leaves one
    // space. A longer label is not cut, but its value would move out of the column.
    const auto line = [&out](const QString &label, const QString &value) {
        out << (label + QLatin1Char(':')).leftJustified(11) << value << '\n';
    };
    line(tr("file"), s.file);
    // Line breaks are folded here and not in summarise, so the JSON keeps the title as it was
    // loaded.
    line(tr("title"), jvdfile::oneLine(s.title));
    line(tr("vp"), s.vp);
    line(tr("fault"), s.fault);
    // The line is left out when there is nothing to note, whereas the JSON always has the key,
    // with null.
    if (!s.note.isEmpty())
        line(tr("note"), s.note);
    line(tr("cursor 1"), QString::number(s.cursor1));
    line(tr("cursor 2"), QString::number(s.cursor2));
    line(tr("distance"), tr("%1, %2").arg(s.distance.metresText(), s.distance.feetText()));
    line(tr("samples"), QString::number(s.samples));
    line(tr("amplitude"), tr("%1 to %2").arg(QString::number(s.lowest), QString::number(s.highest)));
}

QJsonObject toJson(const Summary &s)
{
    // A default QJsonValue is null, so without a fault the key trace_fault is still present and
    // scripts can rely on finding it.
    QJsonValue traceFault;
    if (s.traceFault) {
        traceFault = QJsonObject{
            {QStringLiteral("kind"), faultkind::name(faultkind::classify(s.traceFault->rho))},
            {QStringLiteral("sample"), s.traceFault->sample},
            {QStringLiteral("rho"), faultwords::rhoFigure(s.traceFault->rho)},
            {QStringLiteral("rho_error"), faultwords::rhoFigure(s.traceFault->rhoError)},
        };
    }
    return QJsonObject{
        {QStringLiteral("file"), s.file},
        {QStringLiteral("title"), s.title},
        {QStringLiteral("vp"), s.vp.toDouble()},
        {QStringLiteral("fault"), s.fault},
        {QStringLiteral("fault_code"), s.faultCode},
        {QStringLiteral("cursor1"), s.cursor1},
        {QStringLiteral("cursor2"), s.cursor2},
        {QStringLiteral("distance_m"), s.distance.distance.metres.toDouble()},
        {QStringLiteral("distance_ft"), s.distance.distance.feet.toDouble()},
        {QStringLiteral("distance_error_m"), s.distance.error.metres.toDouble()},
        {QStringLiteral("distance_error_ft"), s.distance.error.feet.toDouble()},
        {QStringLiteral("samples"), s.samples},
        {QStringLiteral("amplitude_min"), s.lowest},
        {QStringLiteral("amplitude_max"), s.highest},
        {QStringLiteral("trace_fault"), traceFault},
        {QStringLiteral("fault_note"), s.note.isEmpty() ? QJsonValue() : QJsonValue(s.note)},
    };
}

} // namespace

int cmdInfo(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const cli::Invocation call(infoHelp(), arguments, out, err);
    if (const auto stop = call.stop())
        return *stop;
    const QStringList files = call.operands();
    if (files.isEmpty())
        return call.usageError(tr("no waveform file given"));
    // Stays 0 unless the option sets it, so by default no uncertainty of the Vp is added to the
    // distances.
    double vpError = 0.0;
    if (const auto stop = call.readVpError(&vpError))
        return *stop;

    // The flag selects between the two callbacks: the first returns an object for the JSON, the
    // second writes its lines to the stream it is given. Both capture the Vp error by value.
    return cli::eachWaveform(
        files, call.isSet(jsonOption), out, err,
        [vpError](const cli::Waveform &waveform) { return toJson(summarise(waveform, vpError)); },
        [vpError](const cli::Waveform &waveform, QTextStream &text) {
            writeText(summarise(waveform, vpError), text);
        });
}
