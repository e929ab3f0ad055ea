#ifndef FUZZPROPERTIES_H
#define FUZZPROPERTIES_H

#include <QByteArray>
#include <QString>
#include <QStringList>

/// What the input decoders must guarantee for any input at all. Each check
/// feeds one input through a decoder and returns a description of the first
/// property that does not hold, or an empty string. The fuzz targets and the
/// regression test run the same checks.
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

/// The fuzz targets by name: "recordtext", "reply", "jvdfile", "arguments".
QStringList targetNames();

/// The check of a target, or nullptr for an unknown name.
Check checkFor(const QString &target);

} // namespace fuzzproperties

#endif
