// The colour grid window: the picture lives in the core; a view draws it.
#include "model.h"
#include "view.h"

using namespace qvui;

int ShowGridWindow(const GridPicture& picture) {
    rt().grid = picture;
    rt().gridVisible = true;
    view().grid_changed();
    return ok();
}

int UpdateGridWindow(const GridPicture& picture) {
    rt().grid = picture;
    view().grid_changed();
    return ok();
}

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
