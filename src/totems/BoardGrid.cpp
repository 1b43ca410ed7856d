/*
 * Fills the grid from a board reset and maps a cell to the world point of its centre.
 */
#include "totems/BoardGrid.h"

void CBoardGrid::Set(float x, float y, float z, int32_t columnCount, int32_t rowCount,
                     float width, float height) {
    originX = x;
    originY = y;
    originZ = z;
    columns = columnCount;
    rows = rowCount;
    cellWidth = width;
    cellHeight = height;
    totalWidth = static_cast<float>(columns) * cellWidth;
    totalHeight = static_cast<float>(rows) * cellHeight;
}

void CBoardGrid::CellToScreen(float out[3], int32_t column, int32_t row) const {
    out[0] = originX + (static_cast<float>(column) + 0.5f) * cellWidth;
    // Rows run downward, so the offset is subtracted from y: row 0 of an 83-high grid with its top
    // at 340.5 centres at 340.5 - 41.5 = 299.
    out[1] = originY - (static_cast<float>(row) + 0.5f) * cellHeight;
    out[2] = originZ;
}
