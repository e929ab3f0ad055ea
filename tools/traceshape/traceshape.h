// What a cable's trace is made of: the pulse the instrument launches, the
// copies of it that discontinuities send back (smaller and wider the further
// they travelled), and whole seeded acquisitions with everything a real one
// adds, each with its true answer. Plain C++, so the simulator, the tests and
// the benchmarks draw their traces from this one place.
#pragma once

#include <cstdint>
#include <vector>

namespace traceshape {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRecordSamples = 508; // samples held in one 1024-byte record
constexpr int kLaunchSample = 8;    // where the launch pulse leaves

// The instrument's own pulse: its height on a good battery, its edge and its
// decay in samples, and the ringing of the front end after it.
constexpr double kLaunchAmplitude = 28000.0;
constexpr double kLaunchRise = 1.2;
constexpr double kLaunchDecay = 3.0;
constexpr double kRinging = 900.0;

// A unit pulse starting at t = 0: a raised-cosine edge of `rise` samples,
// then an exponential decay of `decay` samples. The edge already shows at
// t = 0, so the first sample that moves is the one at the start.
double pulse(double t, double rise, double decay);

// Adds `amplitude` times the unit pulse starting at sample `start`.
void addPulse(std::vector<double> &y, int start, double amplitude, double rise, double decay);

// Adds the launch pulse starting at `start`, `scale` times its usual height,
// and the ringing that follows it.
void addLaunch(std::vector<double> &y, int start, double scale = 1.0);

// A pulse that went to a discontinuity `metres` away and came back: the share
// of its height left, and its edge and decay in samples.
double attenuation(double metres);
double riseAfter(double metres);
double decayAfter(double metres);

// The highest sample of a unit pulse that travelled `metres`.
double pulsePeak(double metres);

// A line whose loss is its conductors' skin effect: a pulse that went to a
// discontinuity and back met exp(−a·√(jω)) (ω in radians a sample), minimum
// phase and of unit gain at DC, so its area is kept while it comes back
// lower, wider and with a long tail. Its impulse response is
// a / (2√π t^1.5) · exp(−a² / 4t), t in samples, and the share of its area
// come back by t is erfc(a / 2√t).
double skinArrived(double a, double t);

// The launch pulse's unit shape (edge and decay as the instrument's, no
// ringing) after such a line of dispersion `a`: its first `samples` samples
// from where it would start without the line.
std::vector<double> skinPulse(double a, int samples);

// A point where the cable's impedance changes.
struct Discontinuity {
    double metres = 0.0;
    double gamma = 0.0; // reflection coefficient: +1 open, -1 dead short, 0 a matched end
};

// A single-sample burst of impulsive noise.
struct Spike {
    int sample = 0;
    double counts = 0.0;
};

// Everything that makes one acquisition.
struct Scene {
    double vp = 0.66;
    double baseline = 30000.0;
    double launchScale = 1.0;     // a weaker battery launches a smaller pulse
    double noise = 110.0;         // standard deviation of the white noise, counts
    double wander = 0.0;          // height of the slow baseline wander, counts
    double wanderPeriod = 300.0;  // samples
    double wanderPhase = 0.0;
    // Reflection coefficient of the instrument end: a strong reflection comes
    // back from it and appears again at twice its delay.
    double sourceGamma = 0.0;
    // Above 0, the cable's loss is the skin effect's instead of the cruder
    // attenuation(), riseAfter() and decayAfter(): a reflection from `metres`
    // met a dispersion of skinLoss × metres (skinPulse), and lost only
    // dcLoss × metres nepers of its area.
    double skinLoss = 0.0; // √sample a metre to the discontinuity
    double dcLoss = 0.0;   // nepers a metre to the discontinuity
    std::vector<Discontinuity> discontinuities; // in order along the cable
    std::vector<Spike> spikes;
    uint64_t seed = 1; // of the noise
    int samples = kRecordSamples;
};

// A reflection inside the record as the scene made it.
struct TrueReflection {
    int sample = 0;      // its onset: the first sample it moves
    double peak = 0.0;   // signed height of its highest sample, counts; negative when it falls
    double sigmas = 0.0; // |peak| in noise deviations
    int echoOf = -1;     // index of the reflection it echoes, -1 for a discontinuity's own
    double gamma = 0.0;  // the discontinuity's own reflection coefficient (of the one an echo repeats)
    double area = 0.0;   // with Scene::skinLoss, its area over the launch pulse's, signed; else 0
};

struct Trace {
    std::vector<uint16_t> samples;
    std::vector<TrueReflection> reflections; // in order of their samples
    std::vector<int> spikes;                 // where a spike was put
};

// The sample where the reflection from `metres` starts: the launch sample plus
// the distance in sample steps of 6 × Vp metres.
int sampleAt(const Scene &scene, double metres);

// The share of the launch pulse that reaches the discontinuity at `index` and
// comes back through the ones before it: 1 − Γ² for each of those.
double transmission(const Scene &scene, int index);

// The Γ a discontinuity at `metres`, placed after those the scene has so
// far, needs for its reflection to stand `sigmas` noise deviations tall;
// positive (the sign is the caller's).
double gammaStanding(const Scene &scene, double metres, double sigmas);

// The highest sample of a unit reflection from `metres` in the scene's loss
// model, as its noise deviations are counted.
double reflectionPeak(const Scene &scene, double metres);

// The acquisition: the baseline with its wander, the launch pulse, every
// discontinuity's reflection and its echo, the noise and the spikes, rounded
// to whole counts in 0..65535. Reflections of a matched end (Γ = 0) and those
// past the record are not listed.
Trace render(const Scene &scene);

// A realistic acquisition drawn from `seed`: a lossy cable of 0.55 to 0.75
// Vp, noise of 40 to 250 counts, a few hundred counts of wander, a launch
// pulse weakened by up to a fifth; its far end open, shorted or matched, or
// beyond the record; up to three discontinuities before it, almost half of
// them weak (4 to 7 noise deviations tall), none within 12 samples of
// another nor within 8 of where an echo falls; echoes through an instrument
// end of |Γ| 0.1 to 0.4; and in about a third of the scenes one to three
// spikes of 4 to 8 noise deviations.
Scene realisticScene(uint64_t seed);

// A lossy cable (the skin effect's, a dispersion of 1.8 to 2.6 a
// kilometre, so that a pulse back from 400 samples is about a fifth as high
// as one from 30; 0.2 % to 0.6 % of the area lost at DC over a kilometre) with one to
// three faults of known kind from `seed`, each kind as likely, each at 14
// to 490 samples, 12 or more apart, the far end beyond the record.
// Each fault's Γ is drawn inside its kind's class (faultkind's bounds),
// away from the bounds by a sixth of the class's width: dead shorts −1 to
// −0.91, shorts, resistive shorts, partial opens, opens 0.58 to 1. Noise,
// wander, launch and echoes as in realisticScene.
Scene faultScene(uint64_t seed);

// Two discontinuities `gap` samples apart on such a lossy cable, drawn from
// `seed`: the first at 14 to 300 samples, both standing at least 8 noise
// deviations tall. `shape` 0: a splice (|Γ| 0.05 to 0.15, either way)
// just before a fault (a short or an open, |Γ| 0.3 to 1); 1: the two ends
// of a wet or crushed section, down then up (Γ −0.1 to −0.5, then its
// negative); 2: a split or stretched section, up then down. No echoes.
Scene pairScene(uint64_t seed, int gap, int shape);

// A cable with one fault, seen from both of its ends.
struct TwoEndedCable {
    double lengthMetres = 0.0;
    double faultMetres = 0.0; // from end A; length − faultMetres from end B
    double gamma = 0.0;       // the fault's reflection coefficient, the same from both ends
    Scene fromA;              // the instrument at end A, end B left open
    Scene fromB;              // the instrument at end B, end A left open
};

// A seeded such cable: Vp 0.55 to 0.75, 60 to 470 samples long so that
// each end's record holds the whole of it, the fault at least 14 samples
// from either end (close to either end included) and clear of where its
// echo falls; an open, a short, or a partial fault of 8 to 40 noise
// deviations, behind which the far end shows too. Noise, wander, launch and
// the instrument end's echo as in realisticScene, drawn for each end.
TwoEndedCable twoEndedCable(uint64_t seed);

} // namespace traceshape
