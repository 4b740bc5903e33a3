// How a sprite's texture turns and scales about its texture point, where the
// host interface leaves the sprite's third axis, textureScale and
// texturePoint to the host. gaugehost's reading:
//  - the turn is the third value x its scale, in degrees, clockwise on the
//    screen (y downward); a value that is not finite turns nothing;
//  - textureScale stretches the texture along its own x and y before it
//    turns: 2 draws each texture pixel over 2 gauge pixels; a negative one
//    mirrors it; 0 or one that is not finite draws none of the texture;
//  - both hold the centre of the texture point's pixel still;
//  - each window pixel shows the texture pixel nearest the point its own
//    centre comes from (of two as near, the one right of or below the other
//    in the texture), the texture wrapping as it does unturned.
#pragma once

namespace gaugehost {

struct Turn {
    double degrees = 0;             // in [0, 360)
    float scaleX = 1, scaleY = 1;
    bool operator==(const Turn&) const = default;
    // Unturned and unscaled: the window shows the texture pixel for pixel.
    bool none() const { return degrees == 0 && scaleX == 1 && scaleY == 1; }
    // A scale of 0, or one that is not finite, leaves the window empty.
    bool empty() const;
};

// value x scale degrees, brought into [0, 360); 0 when not finite.
double turnDegrees(double value, double scale);

// Where in the texture a window pixel looks, counted from the texture point
// as the window pixel is counted from the place the window shows that point.
class TurnMap {
public:
    explicit TurnMap(const Turn& turn);
    // The texture offset, rounded to the nearest pixel, that shows at window
    // offset (dx, dy); far outside any texture for an extreme scale, but finite.
    void source(int dx, int dy, double& column, double& row) const;

private:
    double xFromX_, xFromY_, yFromX_, yFromY_;
};

}  // namespace gaugehost
