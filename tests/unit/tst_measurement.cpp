/*
 * Checks the functions that turn two cursor positions, a unit and a Vp into distances, errors and
 * the texts shown with them. The distance is a product of three figures: the unit factor, twice
 * the gap between the cursors, and the Vp; its error adds one sample step to the share that comes
 * from the Vp error. Distances round to the nearest tenth while errors round up, and unusable
 * input ends as 0 or as a note. Qt Test calls a _data slot to fill a table, then runs the slot of
 * the matching name once per row.
 */
#include "measurement.h"

#include <QtTest>

#include <cmath>
#include <optional>

// The class has no data members, so the tests hand nothing to one another; the default locale is
// the one process-wide setting touched. Qt Test finds the private slots by name through the
// meta-object. If a slot is renamed without its _data partner, it runs without rows and its QFETCH
// fails.
class tst_Measurement : public QObject
{
    Q_OBJECT

private slots:
    void unitFactor_data();
    void unitFactor();
    void cursorDistance_data();
    void cursorDistance();
    void distanceText_data();
    void distanceText();
    void metresAndFeet_data();
    void metresAndFeet();
    void distanceError_data();
    void distanceError();
    void distanceWithError_data();
    void distanceWithError();
    void vpText_data();
    void vpText();
    void faultTypeText_data();
    void faultTypeText();
    void textsIgnoreLocale();
    void velocityNote_data();
    void velocityNote();
    void errorToFourDecimals_data();
    void errorToFourDecimals();
    void errorText_data();
    void errorText();
    void vpOutsideText_data();
    void vpOutsideText();
    void typedVp_data();
    void typedVp();
};

void tst_Measurement::unitFactor_data()
{
    // The type of a column must match both the value streamed into it and the type named in
    // QFETCH, or Qt Test aborts. That is why doubles are written 3.0 and not 3. A string literal
    // is the exception: Qt Test turns it into a QString.
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("factor");
    QTest::newRow("meters") << "meters" << 3.0;
    QTest::newRow("feet") << "feet" << 9.843;
    // The unit is matched as exact text: a capital, another spelling or a trailing space makes it
    // unknown, as does a null string. An unknown unit has factor 0, which later makes the distance
    // and its error 0 instead of a figure in the wrong unit.
    QTest::newRow("capitalised") << "Meters" << 0.0;
    QTest::newRow("metres spelt otherwise") << "metres" << 0.0;
    QTest::newRow("trailing space") << "feet " << 0.0;
    QTest::newRow("no current item") << QString() << 0.0;
}

void tst_Measurement::unitFactor()
{
    QFETCH(QString, unit);
    QFETCH(double, factor);
    QCOMPARE(measurement::unitFactor(unit), factor);
}

void tst_Measurement::cursorDistance_data()
{
    QTest::addColumn<double>("x1");
    QTest::addColumn<double>("x2");
    QTest::addColumn<double>("distance");
    // The result is 2 x (x2 - x1) with its sign kept: 2 x (4.0 - 2.4) = 3.2, and 2 x (3.0 - 5.0) =
    // -4.0. Only the gap counts, so positions below zero need no special case.
    QTest::newRow("start positions") << 2.4 << 4.0 << 3.2;
    QTest::newRow("second left of first") << 5.0 << 3.0 << -4.0;
    QTest::newRow("together") << 7.0 << 7.0 << 0.0;
    QTest::newRow("sample cursors") << 8.0 << 44.0 << 72.0;
    QTest::newRow("below zero") << -3.0 << 1.0 << 8.0;
}

void tst_Measurement::cursorDistance()
{
    QFETCH(double, x1);
    QFETCH(double, x2);
    QFETCH(double, distance);
    // For doubles QCOMPARE allows a relative difference of about 1e-12, which absorbs the binary
    // rounding in 4.0 - 2.4. An expected 0 gets no such slack, so two equal positions must give
    // exactly 0.
    QCOMPARE(measurement::cursorDistance(x1, x2), distance);
}

void tst_Measurement::distanceText_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("cursorDistance");
    QTest::addColumn<double>("vp");
    QTest::addColumn<QString>("text");
    // Factor x cursor distance x Vp, at one decimal: 3 x 100 x 0.55 gives 165.0 with its zero
    // kept, and 9.843 x 100 x 0.55 = 541.365 gives 541.4.
    QTest::newRow("metres") << "meters" << 100.0 << 0.55 << "165.0";
    QTest::newRow("feet") << "feet" << 100.0 << 0.55 << "541.4";
    QTest::newRow("start metres") << "meters" << 3.2 << 0.55 << "5.3";
    QTest::newRow("start feet") << "feet" << 3.2 << 0.55 << "17.3";
    QTest::newRow("negative") << "meters" << -100.0 << 0.55 << "-165.0";
    QTest::newRow("short sample") << "meters" << 72.0 << 0.62 << "133.9";
    QTest::newRow("short sample in feet") << "feet" << 72.0 << 0.62 << "439.4";
    QTest::newRow("unknown unit") << "yards" << 100.0 << 0.55 << "0.0";
    QTest::newRow("Vp 0") << "meters" << 100.0 << 0.0 << "0.0";
}

void tst_Measurement::distanceText()
{
    QFETCH(QString, unit);
    QFETCH(double, cursorDistance);
    QFETCH(double, vp);
    QFETCH(QString, text);
    // Three functions are chained here, so a failing row may come from the factor, the product or
    // the formatting. unitFactor() tests the first of them alone.
    const double d = measurement::distance(measurement::unitFactor(unit), cursorDistance, vp);
    QCOMPARE(measurement::distanceText(d), text);
}

void tst_Measurement::metresAndFeet_data()
{
    QTest::addColumn<double>("cursorDistance");
    QTest::addColumn<double>("vp");
    QTest::addColumn<QString>("metres");
    QTest::addColumn<QString>("feet");
    QTest::newRow("short sample") << 72.0 << 0.62 << "133.9" << "439.4";
    QTest::newRow("start cursors") << 3.2 << 0.55 << "5.3" << "17.3";
    // Both units keep the minus sign: 3 x -600 x 0.5 = -900.0. Feet come from the unrounded
    // product, not from the metres text: in the row above, 5.3 x 3.281 would give 17.4 instead of
    // 17.3.
    QTest::newRow("second cursor left") << -600.0 << 0.5 << "-900.0" << "-2952.9";
    QTest::newRow("together") << 0.0 << 0.62 << "0.0" << "0.0";
}

void tst_Measurement::metresAndFeet()
{
    QFETCH(double, cursorDistance);
    QFETCH(double, vp);
    QFETCH(QString, metres);
    QFETCH(QString, feet);
    const measurement::MetresAndFeet texts = measurement::metresAndFeet(cursorDistance, vp);
    QCOMPARE(texts.metres, metres);
    QCOMPARE(texts.feet, feet);
}

void tst_Measurement::distanceError_data()
{
    // One sample step is unit factor x 2 x Vp; a Vp error E adds E / Vp of
    // the distance, which is unit factor x cursor distance x E.
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("cursorDistance");
    QTest::addColumn<double>("vp");
    QTest::addColumn<double>("vpError");
    QTest::addColumn<double>("error");
    QTest::newRow("metres, one step") << "meters" << 72.0 << 0.62 << 0.0 << 3.72;
    QTest::newRow("feet, one step") << "feet" << 72.0 << 0.62 << 0.0 << 12.20532;
    QTest::newRow("metres, Vp to a hundredth") << "meters" << 72.0 << 0.62 << 0.01 << 3.72 + 2.16;
    QTest::newRow("feet, Vp to a hundredth") << "feet" << 72.0 << 0.62 << 0.01 << 12.20532 + 7.08696;
    // The Vp part uses the size of the cursor distance, not its sign: 3 x 600 x 0.02 = 36 on top
    // of a step of 3 x 2 x 0.5 = 3. With the sign kept the sum would be -33, a negative error. At
    // distance 0 the Vp part vanishes and the step alone remains.
    QTest::newRow("second point left of the first") << "meters" << -600.0 << 0.5 << 0.02 << 3.0 + 36.0;
    QTest::newRow("both at one place") << "meters" << 0.0 << 0.62 << 0.05 << 3.72;
    QTest::newRow("unknown unit") << "yards" << 72.0 << 0.62 << 0.01 << 0.0;
}

void tst_Measurement::distanceError()
{
    QFETCH(QString, unit);
    QFETCH(double, cursorDistance);
    QFETCH(double, vp);
    QFETCH(double, vpError);
    QFETCH(double, error);
    const double found = measurement::distanceError(measurement::unitFactor(unit), cursorDistance, vp, vpError);
    // Sums such as 3.72 + 2.16 are not exact in binary, so the check allows 1e-9, far below the
    // tenth at which errors are shown. It has to be std::abs on doubles: the int version would cut
    // the difference to a whole number and pass anything below 1.
    QVERIFY2(std::abs(found - error) < 1e-9, qPrintable(QStringLiteral("%1, not %2").arg(found).arg(error)));
}

void tst_Measurement::distanceWithError_data()
{
    QTest::addColumn<double>("cursorDistance");
    QTest::addColumn<double>("vp");
    QTest::addColumn<double>("vpError");
    QTest::addColumn<QString>("metres");
    QTest::addColumn<QString>("feet");
    // The errors rounded up: 3.72 m is "3.8", 12.205 ft "12.3".
    QTest::newRow("short sample") << 72.0 << 0.62 << 0.0 << QString::fromUtf8("133.9 m \u00b1 3.8 m")
                                  << QString::fromUtf8("439.4 ft \u00b1 12.3 ft");
    QTest::newRow("Vp to a hundredth") << 72.0 << 0.62 << 0.01 << QString::fromUtf8("133.9 m \u00b1 5.9 m")
                                       << QString::fromUtf8("439.4 ft \u00b1 19.3 ft");
    QTest::newRow("second cursor left") << -600.0 << 0.5 << 0.02 << QString::fromUtf8("-900.0 m \u00b1 39.0 m")
                                        << QString::fromUtf8("-2952.9 ft \u00b1 128.0 ft");
    // This row tells rounding up from rounding to nearest: 19.686 + 98.43 = 118.116 ft must read
    // 118.2, not 118.1. In metres 6 + 30 = 36 is already a whole tenth and must not climb to 36.1.
    QTest::newRow("Vp 1, a tenth off") << 100.0 << 1.0 << 0.1 << QString::fromUtf8("300.0 m \u00b1 36.0 m")
                                       << QString::fromUtf8("984.3 ft \u00b1 118.2 ft");
}

void tst_Measurement::distanceWithError()
{
    QFETCH(double, cursorDistance);
    QFETCH(double, vp);
    QFETCH(double, vpError);
    QFETCH(QString, metres);
    QFETCH(QString, feet);
    const measurement::DistanceWithError d = measurement::distanceWithError(cursorDistance, vp, vpError);
    QCOMPARE(d.metresText(), metres);
    QCOMPARE(d.feetText(), feet);
    // The parts are the texts' own figures.
    QCOMPARE(d.distance.metres + QStringLiteral(" m \u00b1 ") + d.error.metres + QStringLiteral(" m"), metres);
    QCOMPARE(d.distance.feet + QStringLiteral(" ft \u00b1 ") + d.error.feet + QStringLiteral(" ft"), feet);
}

void tst_Measurement::vpText_data()
{
    QTest::addColumn<double>("thousandths");
    QTest::addColumn<QString>("text");
    QTest::newRow("550") << 550.0 << "0.55";
    QTest::newRow("1000") << 1000.0 << "1";
    // Six significant digits are kept and trailing zeros dropped: 1234.567 becomes 1234.57, and
    // 1000 thousandths become 1, not 1.000.
    QTest::newRow("1234567") << 1234567.0 << "1234.57";
    QTest::newRow("620") << 620.0 << "0.62";
    QTest::newRow("0") << 0.0 << "0";
    // A count above 32767 held in a signed 16-bit number turns negative: 40000 becomes 40000 -
    // 65536 = -25536. It is divided by 1000 like the others, not clamped to 0.
    QTest::newRow("negative 16-bit count") << -25536.0 << "-25.536";
}

void tst_Measurement::vpText()
{
    QFETCH(double, thousandths);
    QFETCH(QString, text);
    QCOMPARE(measurement::vpText(thousandths), text);
}

void tst_Measurement::faultTypeText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("dead short") << 0 << "Dead Short";
    QTest::newRow("open") << 1 << "Open";
    QTest::newRow("short") << 2 << "Short";
    // Code 3 and the codes outside the list, here 5 and -1, give an empty text, so an unknown code
    // shows as nothing and not as some other fault.
    QTest::newRow("no fault") << 3 << "";
    QTest::newRow("resistive short") << 4 << "Resistive Short";
    QTest::newRow("5") << 5 << "";
    QTest::newRow("-1") << -1 << "";
}

void tst_Measurement::faultTypeText()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(measurement::faultTypeText(JV_FaultTypes(code)), text);
}

// Figures are written for scripts and the panel alike: a point, never the
// user's decimal comma.
void tst_Measurement::textsIgnoreLocale()
{
    // A QLocale built without arguments copies the current default, so it has to be taken before
    // setDefault().
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString distance = measurement::distanceText(1234.56);
    const QString vp = measurement::vpText(625.0);
    // Restored before the comparisons, because a failing QCOMPARE returns from the slot at once
    // and would leave the German default to the tests that run later.
    QLocale::setDefault(previous);
    QCOMPARE(distance, QStringLiteral("1234.6"));
    QCOMPARE(vp, QStringLiteral("0.625"));
}

void tst_Measurement::velocityNote_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("recorded");   // the selected waveform's Vp in thousandths; 0: none selected
    // The kind travels as an int, so the enum needs no meta-type declaration to serve as a column.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    using Note = measurement::VelocityNote;
    const QString notAVp =
        QStringLiteral("Not a Vp: the distance is worked out with Vp 0. Type a number from 0.01 to 1, such as 0.62");
    const QString recorded = QStringLiteral("Recorded at Vp 0.56: Reset Vp uses it");
    // None needs two things: a number from 0.01 to 1, both ends included, and either no selected
    // waveform or a recorded Vp equal to it. Numbers are compared, not texts, so " 0.620 " equals
    // 620 thousandths while 0.5601 differs from 0.56.
    QTest::newRow("usable, none selected") << "0.55" << 0 << int(Note::None) << "";
    QTest::newRow("the selected waveform's own") << "0.62" << 620 << int(Note::None) << "";
    QTest::newRow("its own with a trailing zero and spaces") << " 0.620 " << 620 << int(Note::None) << "";
    QTest::newRow("lowest") << "0.01" << 0 << int(Note::None) << "";
    QTest::newRow("highest") << "1" << 1000 << int(Note::None) << "";
    QTest::newRow("another waveform's") << "0.55" << 560 << int(Note::Differs) << recorded;
    QTest::newRow("one digit more than stored") << "0.5601" << 560 << int(Note::Differs) << recorded;
    QTest::newRow("recorded at a whole Vp") << "0.99" << 1000 << int(Note::Differs)
                                            << "Recorded at Vp 1: Reset Vp uses it";
    // 0,56 would be a number with a point in place of the comma, so it gets the comma hint; 0,5,6
    // and 0,5.6 would not be, and get the general note. Unusable outranks Differs: when both hold,
    // the kind is Unusable and the recorded line follows after a line feed.
    QTest::newRow("decimal comma")
        << "0,56" << 0 << int(Note::Unusable)
        << "Type the Vp with a point, as in 0.56: with a comma it reads as 0, and the distance with it";
    QTest::newRow("decimal comma, the selected waveform's Vp")
        << "0,56" << 560 << int(Note::Unusable)
        << "Type the Vp with a point, as in 0.56: with a comma it reads as 0, and the distance with it\n"
           "Recorded at Vp 0.56: Reset Vp uses it";
    QTest::newRow("a word") << "fast" << 0 << int(Note::Unusable) << notAVp;
    QTest::newRow("empty") << "" << 0 << int(Note::Unusable) << notAVp;
    QTest::newRow("two commas") << "0,5,6" << 0 << int(Note::Unusable) << notAVp;
    QTest::newRow("comma and point") << "0,5.6" << 0 << int(Note::Unusable) << notAVp;
    // Neither inf nor 1e400 gives a finite number, so they count as not a Vp, while 1.5 and 66
    // below are readable and are named in an out-of-range note.
    QTest::newRow("infinity") << "inf" << 0 << int(Note::Unusable) << notAVp;
    QTest::newRow("past any double") << "1e400" << 0 << int(Note::Unusable) << notAVp;
    QTest::newRow("above 1") << "1.5" << 0 << int(Note::Unusable)
                             << "Vp 1.5 lies outside 0.01 to 1, the Vps the program computes with";
    QTest::newRow("percent, not a fraction") << "66" << 660 << int(Note::Unusable)
                                             << "Vp 66 lies outside 0.01 to 1, the Vps the program computes with\n"
                                                "Recorded at Vp 0.66: Reset Vp uses it";
    QTest::newRow("zero") << "0" << 0 << int(Note::Unusable)
                          << "Vp 0 lies outside 0.01 to 1, the Vps the program computes with";
    QTest::newRow("negative") << "-0.6" << 0 << int(Note::Unusable)
                              << "Vp -0.6 lies outside 0.01 to 1, the Vps the program computes with";
}

// The words beside a distance that rests on a doubtful Vp: the panel's mark
// and the printout carry them.
void tst_Measurement::velocityNote()
{
    QFETCH(QString, box);
    QFETCH(int, recorded);
    QFETCH(int, kind);
    QFETCH(QString, text);
    // A 0 in the table becomes nullopt, so a recorded Vp of 0 can't be written as a row.
    const measurement::VelocityNote note =
        measurement::velocityNote(box, recorded ? std::optional<int>(recorded) : std::nullopt);
    QCOMPARE(int(note.kind), kind);
    QCOMPARE(note.text, text);
}

void tst_Measurement::errorToFourDecimals_data()
{
    QTest::addColumn<double>("error");
    QTest::addColumn<double>("shown");

    // Errors go up to the next 0.0001, so 0.017201 becomes 0.0173. The slack that absorbs binary
    // noise must stay tiny: 0.01730001 lies just 0.00000001 past a step and still has to climb.
    QTest::newRow("up to the next ten-thousandth") << 0.017201 << 0.0173;
    QTest::newRow("just past one") << 0.01730001 << 0.0174;
    // 0.72 / 36 is 0.02, a little off in binary: not rounded past itself.
    QTest::newRow("four decimals exactly") << 0.72 / 36.0 << 0.02;
    QTest::newRow("nothing") << 0.0 << 0.0;
}

// A kept or shown error never claims more than is known.
void tst_Measurement::errorToFourDecimals()
{
    QFETCH(double, error);
    QFETCH(double, shown);
    QCOMPARE(measurement::errorToFourDecimals(error), shown);
}

void tst_Measurement::errorText_data()
{
    QTest::addColumn<double>("error");
    QTest::addColumn<QString>("shown");

    // One sample step in metres is 6 x 0.62 = 3.72; to the nearest tenth it would read 3.7, less
    // than the real error. Going up also keeps 0.01 from showing as 0.0, while a true 0 stays 0.0.
    QTest::newRow("a sample step at Vp 0.62") << 6.0 * 0.62 << "3.8";
    QTest::newRow("just past a tenth") << 0.10001 << "0.2";
    QTest::newRow("below the first tenth") << 0.01 << "0.1";
    // 6 x 0.6 is 3.5999... in binary: a tenth exactly stays itself.
    QTest::newRow("a tenth exactly") << 6.0 * 0.6 << "3.6";
    QTest::newRow("feet, a tenth of Vp off") << 19.686 + 98.43 << "118.2";
    QTest::newRow("nothing") << 0.0 << "0.0";
}

// An error shown at one decimal never claims more than is known: up, not to
// the nearest tenth.
void tst_Measurement::errorText()
{
    QFETCH(double, error);
    QFETCH(QString, shown);
    QCOMPARE(measurement::errorText(error), shown);
}

void tst_Measurement::vpOutsideText_data()
{
    QTest::addColumn<double>("vp");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<QString>("shown");

    // The text starts at two decimals and gains more until the shown figure itself lies outside.
    // 0.39996 would read 0.40, 0.400 and 0.4000, all equal to the low limit, before 0.39996 shows
    // the difference. 0.004 stops at two, since 0.00 is already below 0.01.
    QTest::newRow("below a cable's, at two decimals") << 0.39 << 0.4 << 1.0 << "0.39";
    QTest::newRow("just below a cable's") << 0.39996 << 0.4 << 1.0 << "0.39996";
    QTest::newRow("just above light") << 1.004 << 0.01 << 1.0 << "1.004";
    QTest::newRow("a hair above light") << 1.0000001 << 0.4 << 1.0 << "1.0000001";
    QTest::newRow("far below") << 0.004 << 0.01 << 1.0 << "0.00";
}

// Shown with as many decimals as it takes to see that it lies outside.
void tst_Measurement::vpOutsideText()
{
    QFETCH(double, vp);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(QString, shown);
    QCOMPARE(measurement::vpOutsideText(vp, low, high), shown);
}

void tst_Measurement::typedVp_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<double>("vp");

    QTest::newRow("a point") << "0.62" << 0.62;
    // This is the 0 that the comma hint in velocityNote() speaks of: 0,62 isn't read as 0.62. The
    // nan row needs its own check in the code, because NaN compares false with both limits and
    // slips through a test for "too low or too high".
    QTest::newRow("a comma") << "0,62" << 0.0;
    QTest::newRow("a word") << "fast" << 0.0;
    QTest::newRow("infinity") << "inf" << 0.0;
    QTest::newRow("not a number") << "nan" << 0.0;
    QTest::newRow("past any double") << "1e400" << 0.0;
}

// The Vp the distance is worked out with: no text gives a distance of
// infinity or NaN.
void tst_Measurement::typedVp()
{
    QFETCH(QString, box);
    QFETCH(double, vp);
    QCOMPARE(measurement::typedVp(box), vp);
}

// Starts a QCoreApplication, so the tests run without a display. The moc file is included below
// because the Q_OBJECT class is declared in this source file; without it the meta-object would be
// missing when linking.
QTEST_GUILESS_MAIN(tst_Measurement)
#include "tst_measurement.moc"
