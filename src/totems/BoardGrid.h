#pragma once
// The board's geometry in world units: the play field keeps it and writes it
// at every board reset; the totems and the bonus effects are handed it
// read-only, to place effects over cells and keep targets on the board. y grows
// upward; row 0 is the top row. A new grid is the quest board of the built-in
// layout, 8 x 8 cells of 83 x 83 at (-194.5, 340.5, 50), as effects placed
// before the field's first reset see it.
#include <cstdint>

struct CBoardGrid {
    // Stores the seven values and computes the totals.
    void Set(float x, float y, float z, int32_t columnCount, int32_t rowCount, float width,
             float height);
    // The world point of a cell's centre into out[0..2]. Any column and row are
    // mapped, inside the board or not.
    void CellToScreen(float out[3], int32_t column, int32_t row) const;

    float originX = -194.5f;    // left edge
    float originY = 340.5f;     // top edge
    float originZ = 50.0f;      // depth of board-level effects
    float totalWidth = 664.0f;  // columns * cellWidth
    float totalHeight = 664.0f; // rows * cellHeight
    int32_t columns = 8;
    int32_t rows = 8;
    float cellWidth = 83.0f;
    float cellHeight = 83.0f;
};
