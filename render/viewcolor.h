// viewcolor.h - object colours and the light of the 3D view.
//
// Objects are drawn in one of thirteen named colours (an object's colour number
// indexes ViewColorData), or in the highlight colour while they are the current
// object. In flat-shaded display one directional light shades the facets; Bindlight
// defines it together with a per-object material and Unbindlight switches it off.
// EnvOverrideColor lets two environment variables replace the vent and drain colours.
// Depends on: platform/gfx.h (lighting), toolkit colours (SETcolor).
#pragma once

#include <cstdint>

constexpr int VIEW_COLOR_COUNT = 13;
constexpr int VIEW_LIGHT = 1101;  // the light the scene binds for flat shading

struct VIEW_COLOR {
    uint8_t r, g, b;  // 0 .. 255
    char name[16];    // "Red", ...
};

extern const VIEW_COLOR ViewColorData[VIEW_COLOR_COUNT];
extern const VIEW_COLOR gbl_HiliteColor;  // "White"
// The solid section plane's own colour, a steel blue: apart from the thirteen object
// colours, the highlight white (the current object) and the dialog text colour (the
// grid plane), so the plane reads as neither an object nor the selection.
extern const VIEW_COLOR SectionPlaneColor;  // "SectionPlane"

// Packed colours of the vent and drain openings (0x00BBGGRR).
constexpr uint32_t VENT_COLOR = 0xFFFF00;
constexpr uint32_t DRAIN_COLOR = 0x00FFFF;

// The entry of a colour number: the highlight colour when highlighted, else table
// entry index; numbers outside the table (an unset -1 among them) use entry 0.
const VIEW_COLOR* ViewColorEntry(int index, int highlighted);
// SETcolor(r, g, b, 1) with that entry.
void SetViewColor(int index, int highlighted);
// Copies the entry's name into out (16 bytes): index 13 is the empty name, and so is
// any index outside 0 .. 13.
void GetViewColorName(short index, char* out);

// Defines lighting model 1, material 1 (diffuse and specular white, ambient = the
// object colour x ambient) and light 1 (directional from (x, y, z), colour and
// ambient = the object colour blended towards white by intensity), then binds the
// model, the material and `light` (VIEW_LIGHT). The light's direction is taken
// through the modelling matrix current at the call.
void Bindlight(short light, float x, float y, float z, float ambient, float intensity,
               short index, short highlighted);
void Unbindlight(short light);

// color as packed 0x00BBGGRR; when both ALT_COLOR_FOR_VENT and ALT_COLOR_FOR_DRAIN hold
// "r g b" triples (read at the first call), VENT_COLOR and DRAIN_COLOR become those.
uint32_t EnvOverrideColor(int color);
// Reads the two variables again (the first call of either function above does it
// once; tests and a changed environment call this).
void EnvOverrideReload();
