/*
 * Packs plaque cells left to right in rows on a sheet of fixed width, reusing a cell of equal
 * size, then paints a plaque into every cell.
 */
#include "MenuPlaques.h"

#include <algorithm>

namespace gen {

namespace {
// Transparent texels between cells, so that filtering never bleeds.
constexpr int kPlaqueGutter = 2;
} // namespace

AtlasRect PlaqueSheet::Place(int w, int h) {
    // Any request with the same width and height returns the earlier cell, so those plaques share
    // texels.
    for (const AtlasRect& c : cells_)
        if (c.w == w && c.h == h)
            return c;
    // Too wide for this row: start a new row below the tallest cell so far.
    if (x_ + w + kPlaqueGutter > kPlaqueSheetSize) {
        x_ = 0;
        y_ += rowH_;
        rowH_ = 0;
    }
    // A size that fits nowhere marks the sheet full and yields an empty rectangle.
    if (w <= 0 || h <= 0 || x_ + w + kPlaqueGutter > kPlaqueSheetSize ||
        y_ + h + kPlaqueGutter > Height()) {
        full_ = true;
        return {};
    }
    const AtlasRect c{x_ + kPlaqueGutter, y_ + kPlaqueGutter, w, h};
    cells_.push_back(c);
    x_ += w + kPlaqueGutter;
    rowH_ = std::max(rowH_, h + kPlaqueGutter);
    return c;
}

FloatImage PlaqueSheet::Paint() const {
    FloatImage sheet(kPlaqueSheetSize, Height());
    for (const AtlasRect& c : cells_)
        sheet.Blit(PaintPlaque(c.w, c.h, look_), c.x, c.y);
    return sheet;
}

} // namespace gen
