// What the commands make of frames for people to look at: enlarged, with the
// mouse areas outlined, or many side by side on a labelled contact sheet.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/draw/compose.h"
#include "framework/host_types.h"

namespace gaugehost {

// The most pixels a picture gaugehost draws may hold (256 MB of RGBA): the
// frame, its PNG encoding and the file's bytes must fit side by side in a
// 32-bit process.
inline constexpr long long largestPicturePixels = 64ll << 20;

// Throws HostError, before anything of it is allocated, when a picture of
// `width` x `height` pixels would hold more than largestPicturePixels:
// "<what> would be 6472 x 81228 pixels, more than the 64 M pixels a picture
// may hold (8192 x 8192)".
void checkPictureSize(const std::string& what, long long width, long long height);

// Each pixel as a `factor` x `factor` block; refused as checkPictureSize
// says when the result would be too large.
Frame enlarge(const Frame& frame, int factor);

// Outlines, on a frame enlarged by `factor`, the Parent box `parent` (when
// given and not all zero) in cyan and each Child box in yellow with its
// label (one per box, in table order) in its top-right corner, leaving the
// artwork inside as it is.
void outlineAreas(Frame& frame, const std::optional<panel::Box>& parent, const std::vector<panel::Box>& boxes,
                  const std::vector<std::string>& labels, int factor);

// Cells of one size in a grid, at most `columns` a row, under a title line,
// each with its label below it; each cell drawn in as soon as it is made, so
// that only the sheet and one cell are held at once.
class ContactSheet {
public:
    // Room for one cell a label, each cell's frame `frameWidth` x
    // `frameHeight`; refused as checkPictureSize says when too large.
    ContactSheet(const std::string& title, std::vector<std::string> labels, long long frameWidth,
                 long long frameHeight, long long columns);
    // Draws cell `index`: its frame, centred in the cell, and its label.
    void place(std::size_t index, const Frame& frame);
    const Frame& picture() const { return sheet_; }

private:
    std::vector<std::string> labels_;
    int frameWidth_ = 0, frameHeight_ = 0, cellWidth_ = 0, cellHeight_ = 0, columns_ = 1;
    Frame sheet_;
};
// Where the grid starts: the first cell's top-left corner lies at
// (sheetMargin, sheetMargin + titleHeight).
inline constexpr int sheetMargin = 8;

// Text in the label font, each glyph pixel drawn `scale` x `scale`.
void drawLabel(Frame& frame, const std::string& text, int left, int top, Rgba ink, int scale = 2);
int labelWidth(const std::string& text, int scale = 2);
inline constexpr int labelHeight = 12;
inline constexpr int titleHeight = labelHeight + sheetMargin;

}  // namespace gaugehost
