#ifndef JVD_ARGPARSE_H
#define JVD_ARGPARSE_H

#include <QString>
#include <QStringList>

// Values the command-line tool reads from its words. Numbers are plain
// decimals with a point ("0.62", "-3", ".5"), never in the user's locale and
// never with an exponent. Each returns false with a one-line reason and leaves
// its results alone when the text is not acceptable.

/// A cable length: a number above 0 followed by "m" or "ft" (any case, spaces
/// allowed before the unit); a bare number is metres. Feet are turned into
/// metres with the panel's own ratio, 3.0 / 9.843 metres per foot, so a
/// length in feet and the panel's feet give the same Vp. `asTyped` gets the
/// length as messages show it, the number as typed in the unit given:
/// "885.9ft" gives "885.9 ft", a bare "270" gives "270 m".
bool parseLength(const QString &text, double *metres, QString *error, QString *asTyped = nullptr);

/// The command's words with the unit of a length option written as a word of
/// its own ("--length 135 m") joined to its number ("--length 135m"), as the
/// shell parts them where the user meant one value. Words after "--" stay.
QStringList joinLengthUnit(const QStringList &words, const QString &option);

/// Two cursor positions in samples written "A,B" (spaces allowed around
/// each), either may be negative or fractional.
bool parseCursorPair(const QString &text, double *a, double *b, QString *error);

/// A velocity of propagation the program computes with, from
/// measurement::lowestVp to highestVp.
bool parseVp(const QString &text, double *vp, QString *error);

/// How far the Vp may be off, from 0 to 1 (0.01 for a Vp known to within
/// one hundredth).
bool parseVpError(const QString &text, double *vpError, QString *error);

/// A cable's characteristic impedance in ohms: above 0, at most 10000.
bool parseZ0(const QString &text, double *ohms, QString *error);

/// A number of samples two reflections may lie apart and still be one: a
/// whole number from 0 to `largest`.
bool parseTolerance(const QString &text, int largest, int *samples, QString *error);

/// A sample of a trace: a whole number from 0 to `largest`.
bool parseSample(const QString &text, int largest, int *sample, QString *error);

#endif
