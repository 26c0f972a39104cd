// The colour grid window: the picture lives in the core; a view draws it.
#include "model.h"
#include "view.h"

using namespace qvui;

// gridRaise is true only while grid_changed runs. A view that reads it during this call sees a
// show rather than an update, and later UpdateGridWindow calls see false.
int ShowGridWindow(const GridPicture& picture) {
    rt().grid = picture;
    rt().gridVisible = true;
    rt().gridRaise = true;
    view().grid_changed();
    rt().gridRaise = false;
    return ok();
}

// Leaves gridVisible alone, so a hidden grid stays hidden while its picture changes.
int UpdateGridWindow(const GridPicture& picture) {
    rt().grid = picture;
    view().grid_changed();
    return ok();
}

// Keeps the stored picture; GetGridPicture still returns it after hiding.
int HideGridWindow() {
    rt().gridVisible = false;
    view().grid_changed();
    return ok();
}

int GetGridWindowVisibility(int* visible) {
    if (!visible) return fail(UIE_BadValue, "null pointer");
    *visible = rt().gridVisible ? 1 : 0;
    return ok();
}

const GridPicture& GetGridPicture() {
    return rt().grid;
}

int SaveGridImage(const char* pngPath) {
    if (!pngPath || !*pngPath) return fail(UIE_BadValue, "no file name for the grid image");
    return view().save_grid_image(pngPath);
}

namespace {
// Null until SetGridCellCallback stores one. grid_cells_pickable reports whether one is set.
GridCellCallbackPtr& grid_cell_callback() {
    static GridCellCallbackPtr fn = nullptr;
    return fn;
}
} // namespace

void SetGridCellCallback(GridCellCallbackPtr fn) {
    grid_cell_callback() = fn;
}

namespace qvui {

bool grid_cells_pickable() {
    return grid_cell_callback() != nullptr;
}

void fire_grid_cell(const std::string& key) {
    if (GridCellCallbackPtr fn = grid_cell_callback(); fn && !key.empty()) fn(key);
}

} // namespace qvui

// Compares the key against every cell of every block. An empty key never matches. A match returns
// ok even when no cell callback is set, because fire_grid_cell then does nothing.
int ui_headless::PickGridCell(const std::string& key) {
    for (const auto& b : rt().grid.blocks)
        for (const auto& c : b.cells)
            if (!key.empty() && c.key == key) {
                fire_grid_cell(key);
                return ok();
            }
    return fail(UIE_BadValue, "no cell of the grid window has the key \"" + key + "\"");
}
