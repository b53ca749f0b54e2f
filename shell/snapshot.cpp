// snapshot.cpp - kelmo -snapshot: the start-up view drawn off screen into a picture.
#include "shell/snapshot.h"


#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/smallbuf.h"
#include "document/load.h"
#include "formats/pngfile.h"
#include "formats/tiff.h"
#include "platform/gfx.h"
#include "render/drawview.h"
#include "shell/loadmnu.h"
#include "shell/main.h"
#include "shell/viewdata.h"
#include "shell/viewdlgs.h"
#include "shell/viewwin.h"
#include "toolkit/colors.h"
#include "toolkit/events.h"
#include "toolkit/itemdefs.h"
#include "toolkit/libdir.h"
#include "toolkit/menu.h"
#include "toolkit/window.h"

// [SECTION] Drawing
int RenderViewPicture(VIEW_DATA* vd, int screenW, int screenH, std::vector<unsigned char>* rgb, int* width,
                      int* height) {
    // The program window and the view window in it, as InitPosition(0, 0, -1, -1) and
    // the viewer's start-up place them: the view's pixels land on the same rows and
    // columns of the program window as on the screen.
    int px = 0, py = 0, pw = -1, ph = -1;
    WM_PlaceProgramWindow(screenW, screenH, &px, &py, &pw, &ph);
    int vx, vy, vw, vh;
    ViewWindowFrame(screenW, screenH, &vx, &vy, &vw, &vh);
    XConvertRatio = YConvertRatio = 1.0f;
    WINDOW* view = MakeWindow(vx, vy, vw, vh, VIEW_WINDOW_FLAGS, nullptr, VIEW_BORDER_WIDTH, nullptr, nullptr);
    if (!view) return 1;
    // The viewer's menu bar lies over the top of the view and the scene is drawn below
    // it (render/drawview.cpp): a bar of the same font and height stands in for it.
    if (WINDOW* bar = MakeMenu(MT_BAR, view, AddMenuItem(nullptr, " File", MI_MAINFONT, nullptr, 0, nullptr, nullptr, nullptr),
                               nullptr, nullptr, MF_OVERLAY))
        AddSubWindow(view, bar);
    const RECT in = view->inner;
    vd->aspect = in.h > 0 ? float(in.w) / float(in.h) : 1.0f;
    if (gfx_offscreenopen(pw, ph) < 0) {
        FreeWindow(view);
        return 1;
    }
    // The drawing state the viewer starts the view with.
    gfx_frontbuffer(1);
    gfx_backbuffer(0);
    gfx_shademodel(GFX_FLAT);
    // The window manager's background fill of the interior, then the view's draw event.
    gfx_viewport(0, 0, pw, ph);
    gfx_ortho2(0, float(pw), float(ph), 0);
    SETcolorPacked(view->bgColor, 1);
    gfx_rectfi(in.x, in.y, in.x + in.w - 1, in.y + in.h - 1);
    DrawView(view, vd, nullptr, VIEW_DRAW_DISPLAY);

    std::vector<uint32_t> px32(size_t(in.w) * size_t(in.h));
    gfx_lrectread(in.x, in.y, in.x + in.w - 1, in.y + in.h - 1, px32.data());
    gfx_winclose();
    FreeWindow(view);
    rgb->resize(px32.size() * 3);
    for (size_t i = 0; i < px32.size(); i++) {
        (*rgb)[3 * i] = (unsigned char)(px32[i] & 0xFF);
        (*rgb)[3 * i + 1] = (unsigned char)((px32[i] >> 8) & 0xFF);
        (*rgb)[3 * i + 2] = (unsigned char)((px32[i] >> 16) & 0xFF);
    }
    *width = in.w;
    *height = in.h;
    return 0;
}

// [SECTION] The command
enum { PICTURE_NONE, PICTURE_TIFF, PICTURE_PNG };

static int PictureKind(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return PICTURE_NONE;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = char(tolower((unsigned char)c));
    if (ext == "tif" || ext == "tiff") return PICTURE_TIFF;
    if (ext == "png") return PICTURE_PNG;
    return PICTURE_NONE;
}

int SnapshotAndExit(const STARTUP_OPTIONS& opt) {
    const int kind = PictureKind(opt.snapshot);
    if (kind == PICTURE_NONE) {
        fprintf(stderr, "Kelmo: -snapshot %s: the picture's name must end in .tif, .tiff or .png\n",
                opt.snapshot.c_str());
        return 1;
    }
    if (opt.files.empty()) {
        fprintf(stderr, "Kelmo: -snapshot needs files to draw\n");
        return 1;
    }
    // Loading leaves the working directory alone: the picture's name is taken from
    // where the command was given.
    const std::string out = opt.snapshot;

    VIEW_DATA* vd = NewViewData();
    if (!vd) {
        fprintf(stderr, "Kelmo: out of memory\n");
        return 1;
    }
    DOC_LOAD_OPTIONS options{};
    options.load = ConfiguredLoadOptions();
    options.mode = FK_SNAPSHOT;
    const DOC_LOAD_RESULT loaded = DocLoadFiles(vd, opt.files, options);
    for (const std::string& s : loaded.skipped)
        fprintf(stderr, "%s: skipped, not a kind of file Kelmo loads\n", s.c_str());
    const int failed = loaded.failed;
    if (failed || vd->objectCount == 0) {
        fprintf(stderr, "Kelmo: no snapshot written: %d of %zu files did not load\n", failed ? failed : 1,
                opt.files.size());
        FreeViewData(vd);
        return 1;
    }
    if (!opt.view.empty()) ApplyPresetView(vd, opt.view.c_str());
    if (opt.flat) SetFlatShade(vd, true);

    // The palette of the system colours (axes) as the viewer reads it.
    TK_SetLibDir(zel_lib_dir.c_str());
    InitColors("Defines.dat");
    SMBUF_Init();
    // The fonts the viewer's menu bar is made with: its height decides where the scene
    // is drawn.
    InitItemDefs("Settings.dat", "Defines.dat", nullptr);
    const bool small = WM_SimulateIndigo() != 0;
    std::vector<unsigned char> rgb;
    int w = 0, h = 0;
    int result = RenderViewPicture(vd, small ? 1024 : 1280, small ? 768 : 1024, &rgb, &w, &h);
    FreeViewData(vd);
    if (result != 0) {
        fprintf(stderr, "Kelmo: no snapshot written: cannot draw off screen\n");
        return 1;
    }
    result = kind == PICTURE_PNG ? WritePng(out.c_str(), rgb.data(), w, h)
                                 : WriteRgbTiff(out.c_str(), rgb.data(), w, h);
    if (result != 0) {
        fprintf(stderr, "Kelmo: no snapshot written to %s\n", out.c_str());
        return 1;
    }
    return 0;
}
