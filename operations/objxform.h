// objxform.h - the Object Transformation dialog and what it rests on: turning a
// TRANSFORM record into a matrix, baking matrices into STL and SLC geometry (Apply,
// and File > Save with writing on), reversing the winding after a mirror, and the
// extents, volume and area that follow a change.
//
// Matrices are float[4][4], row-major, row vectors: p' = p * M, as the graphics layer
// and render/drawview.cpp's TransformMatrix use them. A record's matrix takes a point
// through: minus pivot, rotation about X, about Y, about Z, scale, plus pivot, plus
// translation. The pivot is the record's centre while the dialog's "Center of Ext."
// box is set, else centre - translation (a typed origin names the pivot after the
// move). An object's matrix is its own record's followed by the view's sceneTransform.
// The renderer composes the same records itself; the dialog installs the pivot rule
// as its pivotAtCentre hook so that both agree.
//
// Saving writes every pending STL object with WriteBinarySTL and every SLC object with
// SaveSLCObj, both of which replace the file only once the new one is complete
// (base/safewrite.h). A failed write leaves the object modified.
// Depends on: formats (scene, stl, slc, stlobj), render (view record, hooks), toolkit
// (windows, sliders, fields, check boxes, buttons, message dialog), dlgview.
#pragma once

#include <string>
#include <vector>

#include "render/viewrec.h"

struct WINDOW;
struct SLC_OBJ;

// Widget identifiers of the dialog (the callback's id).
enum {
    OXF_TRANSLATE_X = 1, OXF_TRANSLATE_Y = 2, OXF_TRANSLATE_Z = 3,
    OXF_ROTATE_X = 4, OXF_ROTATE_Y = 5, OXF_ROTATE_Z = 6,
    OXF_MIRROR_YZ = 8, OXF_MIRROR_XZ = 9, OXF_MIRROR_XY = 10,
    OXF_ORIGIN_X = 11, OXF_ORIGIN_Y = 12, OXF_ORIGIN_Z = 13, OXF_CENTRE = 14,
    OXF_SCALE_X = 15, OXF_SCALE_Y = 16, OXF_SCALE_Z = 17, OXF_ALL_AXES = 18,
    OXF_INCH_TO_MM = 19, OXF_MM_TO_INCH = 20,
    OXF_RESET = 21, OXF_REFRESH = 22, OXF_APPLY = 23,
};
// Operation codes of a transform's order list.
enum { XOP_TRANSLATE_X = 0, XOP_SCALE_X = 3, XOP_ROTATE_X = 6, XOP_CLEAR = 99 };

constexpr float MM_PER_INCH = 25.4f;
constexpr float INCH_PER_MM = 0.03937008f;  // 1 / 25.4 in single precision

// [SECTION] Hooks into the shell
// What the object operations need from the application shell; a null entry falls
// back to the plain record operation (tests run without a shell).
struct OBJECT_OPS_HOOKS {
    int (*addObject)(VIEW_DATA* vd, OBJ_HEADER* obj);  // AddViewObject: 0 added, else freed
    void (*objectAdded)(WINDOW* view, int kind);     // menus after an object was added
    void (*clearCurrent)(WINDOW* view);              // delete the current object, empty the view
};
void SetObjectOpsHooks(const OBJECT_OPS_HOOKS* hooks);
const OBJECT_OPS_HOOKS* ObjectOpsHooks();

// [SECTION] Matrices
void MatIdentity(float m[4][4]);
// m = t's composition * m (the record acts first on a point, then what m did).
void MulTransform(float m[4][4], const TRANSFORM* t, int pivotAtCentre);
// The object's matrix in view vd: its transform, then the view's sceneTransform.
void ObjectMatrix(VIEW_DATA* vd, const OBJ_HEADER* obj, float m[4][4]);
// Nonzero while vd's transformation dialog is open with "Center of Ext." set.
int OrientPivotAtCentre(VIEW_DATA* vd);

// A record that moves something: a translation or rotation other than 0, or a scale
// other than 1 (the centre does not count).
bool TransformMoves(const TRANSFORM* t);
// Modified, or its own or the scene transform moves it.
bool ObjectPending(const VIEW_DATA* vd, const OBJ_HEADER* obj);
// Rotation about X or Y whose integer part is not 0 in the view's or obj's record:
// an SLC object cannot take it (its layers must stay horizontal).
bool SLCRotationRefused(const VIEW_DATA* vd, const OBJ_HEADER* obj);
// Rotation 0, scale 1, translation 0; centre and order kept.
void ResetTransformKeepCentre(TRANSFORM* t);

// [SECTION] Baking
// Transforms the object's vertexCount vertices at vertices (its own array or a copy
// of it) by m and sets its modified flag. Facet normals of the object's own array are
// recomputed from the new corners (a rotation would otherwise leave lit faces shaded
// for the old orientation); collapsed triangles keep theirs.
void ApplyMatrix(STL_OBJ* obj, VERTEX* vertices, const float m[4][4]);
// Layers and sample table by the layer rule z' = m02 + m12 + m22 z + m32; contour
// vertices by m at their layer's old z. Sets the modified flag.
void ApplyMatrixToSLC(SLC_OBJ* obj, const float m[4][4]);
// Swaps the first two corners of every triangle (per-vertex normals follow them).
void ReverseTriangles(STL_OBJ* obj);
// ReverseTriangles on the current object when it is STL, or on every STL object in
// "All" mode (no current object).
void CheckForSTLs(VIEW_DATA* vd);

// [SECTION] Extents
void Extent_Vdata(VIEW_DATA* vd);  // bounds = union of the objects' current extents
// Current extents of the current object (or of every object) through its matrix;
// the scale ids (15-21) also recompute the STL area and volume.
void ApplyMatrixToExtents(VIEW_DATA* vd, int id);
// Area (sum of area_triangle, in double) and volume (CalcTriVolume, 0 with a
// producer mark in the header) of verts.
void STLAreaVolume(const STL_OBJ* obj, const VERTEX* verts, float* area, float* volume);

// [SECTION] Apply and save
enum { BAKE_DONE = 0, BAKE_SLC_ROTATED = 1 };
// The work of SaveViewObjects without windows: bakes every pending STL and SLC object
// in list order, resets the transforms, and with write set writes the baked objects
// to their files (clearing the modified flag of each written one). A pending SLC
// object with X/Y rotation refuses the whole step before anything changes
// (BAKE_SLC_ROTATED). Objects whose write failed are added to notSaved.
int BakeViewObjects(VIEW_DATA* vd, int write, WINDOW* progressParent, std::vector<OBJ_HEADER*>* notSaved);
// Apply (write 0) or File > Save (write 1) with the messages, the dialog re-bound and
// the view redrawn. 0 done, 1 stopped by an SLC object with X/Y rotation.
int SaveViewObjects(WINDOW* view, int write);
// The file an object is written to: its name as loaded, under the directory it was
// loaded from when that name is relative.
std::string ObjectFilePath(const OBJ_HEADER* obj);

// [SECTION] The dialog
// " Object Transformation", 510 x 530, or null when the view's first object is neither
// STL nor SLC. Sets the edited record's origin to 0 and scale to 1.
WINDOW* MakeOrientDlg(WINDOW* view, int x, int y);
// One widget's action: id from the table above, text the edit text of a field (null
// for the other widgets).
int CB_OrientObj(int id, WINDOW* dialog, const char* text);
void UpdateOrientDlgParameters(WINDOW* dialog);
// The dialog's edited record (tests), or null.
TRANSFORM* OrientEditedTransform(WINDOW* dialog);

// [SECTION] Messages
extern const char* const SLC_ROTATION_MESSAGE;  // "Cannot save SLC object.  Rotate X,Y must be zero"
