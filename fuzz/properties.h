#ifndef FUZZPROPERTIES_H
#define FUZZPROPERTIES_H

#include <QByteArray>
#include <QString>
#include <QStringList>

/// What the input decoders, the reflection finder, the comparison and the
/// archive page must guarantee for any input at all. Each check feeds one
/// input through them and returns a description of the first property that
/// does not hold, or an empty string. The fuzz targets and the regression
/// test run the same checks.
namespace fuzzproperties {

using Check = QString (*)(const QByteArray &input);

/// Record text: the number reader, the record decoder and the test whether
/// the text holds a whole waveform.
QString checkRecordText(const QByteArray &text);

/// An instrument reply: normalising, the plausibility test and the clear
/// test. (What normalising gives is record text, the first check's input.)
QString checkReply(const QByteArray &reply);

/// The bytes of a ".jvd" file: reading, and writing then reading again.
QString checkJvdFile(const QByteArray &bytes);

/// The values jvd reads from its command line: a length with its unit, a
/// cursor pair, a Vp, a Vp error and a tolerance in samples, from the input
/// taken as UTF-8.
QString checkArguments(const QByteArray &input);

/// The reflection finder on a trace of 508 samples from the input, two
/// bytes each after a stored Vp (two bytes) and a Vp error (one byte): the
/// events, the own reflections and their distances; and the fault located
/// from both ends of a cable that trace shows from each.
QString checkReflections(const QByteArray &input);

/// Whether the reflections' and the comparison's checks fit rho for every
/// input (as they do unless told) or, to keep a fuzzer fast, for one in
/// eight, finding only the pulses for the rest.
void sampleCostlyChecks(bool sample);

/// The comparison of a baseline trace with a current one, and their rows:
/// a tolerance byte (even: the default; odd: half of it, rounded down), a
/// stored Vp, a Vp error, a shift (signed), the baseline's 508 samples; the
/// current trace is the baseline moved by the shift, with the samples the
/// rest of the input names (a position and a value, two bytes each) set.
/// Without shift and samples, a trace is compared with itself.
QString checkComparison(const QByteArray &input);

/// The archive page of a folder built from texts, a trace and flags taken
/// from the input (the layout is described at pageFrom in
/// pageproperties.cpp): every text reaches the page only as escaped text.
QString checkIndexPage(const QByteArray &input);

/// The fuzz targets by name: "recordtext", "reply", "jvdfile", "arguments",
/// "reflections", "comparison", "indexpage".
QStringList targetNames();

/// The check of a target, or nullptr for an unknown name.
Check checkFor(const QString &target);

} // namespace fuzzproperties

#endif
