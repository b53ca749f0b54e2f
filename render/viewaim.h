// viewaim.h - turning, panning and zooming the 3D view onto one place of the scene.
//
// A place is a point and a direction to look from, both in scene coordinates (the
// space the view's bounds are in: after the scene's and the object's modelling
// transformations). AimView turns the trackball rotation by the smallest turn that
// brings the direction to face the viewer (the roll the user gave the view stays),
// pans (the projection-side pan) so that the point lands in the middle of the view,
// and zooms so that a sphere of the given radius spans about a third of the view
// volume, between 1 and VIEW_AIM_MAX_ZOOM times the whole-scene view (the user's own
// drag zoom, viewTransform.scale, is taken into account). The Reset button of the
// viewing transformation dialog undoes pan and zoom.
// Depends on: render/trackball.h, render/drawview.h (view volume, modelling
// transformation), platform/gfx.h (its matrix stack, for ObjectSceneMatrix).
#pragma once

#include "render/viewrec.h"

constexpr float VIEW_AIM_MAX_ZOOM = 40.0f;

// toViewer may be null or zero (or not finite): the rotation is then left alone.
// A point that is not finite changes nothing.
void AimView(VIEW_DATA* vd, const float point[3], const float toViewer[3], float radius);

// Where p (scene coordinates) lands in the view's eye space before the projection
// side's zoom: the viewing matrix plus pan, without the view volume's own scaling. The
// middle of the view is x = y = 0.
void ViewEyePoint(const VIEW_DATA* vd, const float p[3], float out[3]);

// The modelling matrix taking obj's coordinates into scene coordinates (row-vector
// convention, as gfx): the scene's transformation after the object's own.
void ObjectSceneMatrix(VIEW_DATA* vd, OBJ_HEADER* obj, float m[4][4]);
// p * m for a point (w = 1), and for a direction (w = 0).
void ScenePoint(const float m[4][4], const float p[3], float out[3]);
void SceneDirection(const float m[4][4], const float d[3], float out[3]);
