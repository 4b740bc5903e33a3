#include "core/draw/turn.h"

#include <cmath>

namespace gaugehost {

namespace {

constexpr double pi = 3.14159265358979323846;

// The cosine and sine of a turn in [0, 360): exact at the quarter turns, so
// that a needle at 90 degrees lies on its row pixel for pixel.
void cosineAndSine(double degrees, double& cosine, double& sine) {
    if (degrees == 0) {
        cosine = 1, sine = 0;
    } else if (degrees == 90) {
        cosine = 0, sine = 1;
    } else if (degrees == 180) {
        cosine = -1, sine = 0;
    } else if (degrees == 270) {
        cosine = 0, sine = -1;
    } else {
        cosine = std::cos(degrees * pi / 180);
        sine = std::sin(degrees * pi / 180);
    }
}

// floor(value), without a library call in the range a window spans.
double below(double value) {
    if (!(std::fabs(value) < 0x40000000)) return std::floor(value);
    const int whole = int(value);
    return whole - (value < whole);
}

}  // namespace

bool Turn::empty() const { return scaleX == 0 || scaleY == 0 || !std::isfinite(scaleX) || !std::isfinite(scaleY); }

double turnDegrees(double value, double scale) {
    const double degrees = value * scale;
    if (!std::isfinite(degrees)) return 0;
    double reduced = std::fmod(degrees, 360.0);
    if (reduced < 0) reduced += 360;
    return reduced >= 360 ? 0 : reduced;
}

// A window offset turns back by the turn and shrinks by the scale into the
// texture's own axes: the inverse of stretching, then turning clockwise.
TurnMap::TurnMap(const Turn& turn) {
    double cosine, sine;
    cosineAndSine(turn.degrees, cosine, sine);
    xFromX_ = cosine / turn.scaleX;
    xFromY_ = sine / turn.scaleX;
    yFromX_ = -sine / turn.scaleY;
    yFromY_ = cosine / turn.scaleY;
}

void TurnMap::source(int dx, int dy, double& column, double& row) const {
    column = below(xFromX_ * dx + xFromY_ * dy + 0.5);
    row = below(yFromX_ * dx + yFromY_ * dy + 0.5);
}

}  // namespace gaugehost
