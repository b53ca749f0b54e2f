// viewcolor.cpp - the colour table, colour and light binding, the vent and drain
// colour override.
#include "render/viewcolor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/colors.h"
#include "platform/gfx.h"

// Thirteen entries, indexed by object colour number; SetSTLColors cycles objects through them by
// number modulo 13, and entry 0 is the fallback for numbers outside the table.
const VIEW_COLOR ViewColorData[VIEW_COLOR_COUNT] = {
    {255, 0, 0, "Red"},         {0, 255, 0, "Green"},     {224, 140, 55, "Gold"},
    {255, 255, 0, "Yellow"},    {255, 0, 255, "Magenta"}, {0, 255, 255, "Cyan"},
    {112, 219, 147, "Aquamarine"}, {173, 234, 234, "Turquoise"}, {219, 147, 112, "Tan"},
    {159, 159, 95, "Khaki"},    {255, 127, 0, "Coral"},   {153, 204, 50, "YellowGreen"},
    {216, 216, 191, "Wheat"},
};

const VIEW_COLOR gbl_HiliteColor = {255, 255, 255, "White"};
const VIEW_COLOR SectionPlaneColor = {70, 110, 220, "SectionPlane"};

// [SECTION] Colours
const VIEW_COLOR* ViewColorEntry(int index, int highlighted) {
    // Highlighting wins over the index, so the current object is white whatever its colour number.
    if (highlighted) return &gbl_HiliteColor;
    // Numbers outside the table, such as 13 or an unset -1, fall back to entry 0 instead of
    // reading past the array.
    if (index < 0 || index >= VIEW_COLOR_COUNT) index = 0;
    return &ViewColorData[index];
}

void SetViewColor(int index, int highlighted) {
    const VIEW_COLOR* c = ViewColorEntry(index, highlighted);
    SETcolor(c->r, c->g, c->b, 1);
}

void GetViewColorName(short index, char* out) {
    // out must hold 16 bytes; snprintf bounds the copy by the name field's size, and any index
    // outside 0 .. 12 yields the empty string.
    if (!out) return;
    if (index >= 0 && index < VIEW_COLOR_COUNT)
        snprintf(out, sizeof ViewColorData[0].name, "%s", ViewColorData[index].name);
    else
        out[0] = '\0';
}

// [SECTION] Light
void Bindlight(short light, float x, float y, float z, float ambient, float intensity,
               short index, short highlighted) {
    const VIEW_COLOR* c = ViewColorEntry(index, highlighted);
    // Colour channels are scaled to 0 .. 1 for the lighting calls.
    float k[3] = {c->r / 255.0f, c->g / 255.0f, c->b / 255.0f};
    float lc[3];
    // Each light channel moves from the object colour towards 1 by intensity: red (1, 0, 0) with
    // intensity 0.5 gives (1, 0.5, 0.5), and intensity 0 keeps the object colour unchanged.
    for (int i = 0; i < 3; i++) lc[i] = k[i] + (1.0f - k[i]) * intensity;

    const float model[] = {GFX_AMBIENT, 0.0f, 0.0f, 0.0f,
                           GFX_LOCALVIEWER, 0.0f,
                           GFX_ATTENUATION, 1.0f, 0.0f,
                           GFX_LMNULL};
    const float material[] = {GFX_DIFFUSE, 1.0f, 1.0f, 1.0f,
                              GFX_AMBIENT, k[0] * ambient, k[1] * ambient, k[2] * ambient,
                              GFX_EMISSION, 0.0f, 0.0f, 0.0f,
                              GFX_SPECULAR, 1.0f, 1.0f, 1.0f,
                              GFX_SHININESS, 0.0f,
                              GFX_LMNULL};
    // A fourth position component of 0 makes the light directional, so only the direction of (x,
    // y, z) affects the shading.
    const float lightDef[] = {GFX_POSITION, x * 1000.0f, y * 1000.0f, z * 1000.0f, 0.0f,
                              GFX_LCOLOR, lc[0], lc[1], lc[2],
                              GFX_AMBIENT, lc[0], lc[1], lc[2],
                              GFX_LMNULL};
    // The element counts passed include the trailing GFX_LMNULL terminator.
    gfx_lmdef(GFX_DEFLMODEL, 1, int(sizeof model / sizeof model[0]), model);
    gfx_lmdef(GFX_DEFMATERIAL, 1, int(sizeof material / sizeof material[0]), material);
    gfx_lmdef(GFX_DEFLIGHT, 1, int(sizeof lightDef / sizeof lightDef[0]), lightDef);
    gfx_lmbind(GFX_LMODEL, 1);
    gfx_lmbind(GFX_MATERIAL, 1);
    gfx_lmbind(light, 1);
}

void Unbindlight(short light) {
    gfx_lmbind(GFX_LMODEL, 0);
    gfx_lmbind(light, 0);
    gfx_lmbind(GFX_MATERIAL, 0);
}

// [SECTION] Vent and drain colour override
static struct {
    bool read;         // the environment has been looked at
    bool on;           // both variables held a triple
    uint32_t vent, drain;  // packed replacements
} envOverride;

// "r g b" into a packed colour; components outside 0 .. 255 are clamped.
static bool ParseTriple(const char* text, uint32_t* packed) {
    short rgb[3];
    // A null text or fewer than three numbers returns false and leaves *packed untouched.
    if (!text || sscanf(text, "%hd %hd %hd", &rgb[0], &rgb[1], &rgb[2]) != 3) return false;
    uint32_t p = 0;
    for (int i = 0; i < 3; i++) {
        // Clamping and packing: "300 -20 128" gives red 255, green 0, blue 128, packed as 0x8000FF
        // with red in the lowest byte.
        int c = rgb[i] < 0 ? 0 : rgb[i] > 255 ? 255 : rgb[i];
        p |= uint32_t(c) << (8 * i);
    }
    *packed = p;
    return true;
}

void EnvOverrideReload() {
    // read is set first, so a missing or bad variable is not looked up again on every call; on
    // stays false unless both variables are present and both parse.
    envOverride.read = true;
    envOverride.on = false;
    const char* vent = getenv("ALT_COLOR_FOR_VENT");
    const char* drain = getenv("ALT_COLOR_FOR_DRAIN");
    if (!vent || !drain) return;
    uint32_t v, d;
    if (ParseTriple(vent, &v) && ParseTriple(drain, &d)) {
        envOverride.vent = v;
        envOverride.drain = d;
        envOverride.on = true;
    }
}

uint32_t EnvOverrideColor(int color) {
    if (!envOverride.read) EnvOverrideReload();
    // Only the low 24 bits take part, so a value with higher bits set still matches VENT_COLOR or
    // DRAIN_COLOR, and it comes back without those bits.
    uint32_t c = uint32_t(color) & 0xFFFFFF;
    if (envOverride.on) {
        if (c == VENT_COLOR) return envOverride.vent;
        if (c == DRAIN_COLOR) return envOverride.drain;
    }
    return c;
}

