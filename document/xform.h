// xform.h - object transformation in the document: turning a TRANSFORM record into a
// matrix, the edits a front end makes to the pending transform (translation, rotation,
// scale, mirror, pivot, units), baking matrices into STL and SLC geometry (Apply), and
// the extents, volume and area that follow a change.
//
// Matrices are float[4][4], row-major, row vectors: p' = p * M, as the graphics layer
// and render/drawview.cpp's TransformMatrix use them. A record's matrix takes a point
// through: minus pivot, rotation about X, about Y, about Z, scale, plus pivot, plus
// translation. The pivot is the record's centre while the document's pivotAtCentre is
// set ("Center of Ext."), else centre - translation (a typed origin names the pivot
// after the move). An object's matrix is its own record's followed by the document's
// sceneTransform. The renderer composes the same records with the same pivot rule,
// read from the document, so what is drawn is what Apply bakes.
//
// The edits work on the edited record: the current object's transform, or the scene's
// when no object is current ("All"). Each ends in DocChanged(DOC_CHANGED_TRANSFORM),
// Apply in DOC_CHANGED_GEOMETRY as well.
// An STL object's triangles are turned the way its pending matrix needs: reversed
// while that matrix mirrors (an odd count of negative scale factors), as they are after
// baking it. Every edit here that changes a scale sign turns them with it, whether it
// adds, changes or drops the mirror.
// Depends on: document, formats (scene, stl, slc, stlobj). No window.
#pragma once

#include <string>
#include <vector>

#include "document/document.h"

struct SLC_OBJ;

// Operation codes of a transform's order list.
enum { XOP_TRANSLATE_X = 0, XOP_SCALE_X = 3, XOP_ROTATE_X = 6, XOP_CLEAR = 99 };

constexpr float MM_PER_INCH = 25.4f;
constexpr float INCH_PER_MM = 0.03937008f;  // 1 / 25.4 in single precision

// [SECTION] Matrices
void MatIdentity(float m[4][4]);
// m = t's composition * m (the record acts first on a point, then what m did).
void MulTransform(float m[4][4], const TRANSFORM* t, int pivotAtCentre);
// The object's matrix in doc: its transform, then the document's sceneTransform, with
// the document's pivot rule.
void ObjectMatrix(const DOCUMENT* doc, const OBJ_HEADER* obj, float m[4][4]);

// A record that moves something: a translation or rotation other than 0, or a scale
// other than 1 (the centre does not count).
bool TransformMoves(const TRANSFORM* t);
// Modified, or its own or the scene transform moves it.
bool ObjectPending(const DOCUMENT* doc, const OBJ_HEADER* obj);
// Rotation about X or Y whose integer part is not 0 in the document's or obj's record:
// an SLC object cannot take it (its layers must stay horizontal).
bool SLCRotationRefused(const DOCUMENT* doc, const OBJ_HEADER* obj);
// Rotation 0, scale 1, translation 0; centre and order kept.
void ResetTransformKeepCentre(TRANSFORM* t);

// [SECTION] Baking
// Drops what higher layers keep beside obj and build from its geometry (outline edges,
// layer points) before that geometry is written to; it is rebuilt when next needed.
void ForgetDerivedData(OBJ_HEADER* obj);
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
void CheckForSTLs(DOCUMENT* doc);

// [SECTION] Extents
void Extent_Vdata(DOCUMENT* doc);  // bounds = union of the objects' current extents
enum { XF_EXTENTS = 0, XF_FIGURES = 1 };
// obj's current extents through its matrix (XF_FIGURES: its area and volume too).
void ObjectCurrentExtents(DOCUMENT* doc, OBJ_HEADER* obj, int figures);
// The bounds of an STL or SLC object's geometry as stored, without any pending transform.
void GeometryExtents(OBJ_HEADER* obj, EXTENTS* out);
// Current extents of the current object (or of every object) through its matrix; with
// XF_FIGURES the STL area and volume are recomputed too (a scale changes them).
void ApplyMatrixToExtents(DOCUMENT* doc, int figures);
// Area (sum of area_triangle, in double) and volume (CalcTriVolume, 0 with a
// producer mark in the header) of verts.
void STLAreaVolume(const STL_OBJ* obj, const VERTEX* verts, float* area, float* volume);

// [SECTION] Editing the pending transform
enum { XF_TRANSLATE = 0, XF_ROTATE = 1, XF_SCALE = 2 };
// The record the edits change: the current object's, or the scene's.
TRANSFORM* DocEditedTransform(DOCUMENT* doc);
// Nonzero when the first object is STL or SLC: only those can be transformed.
int DocTransformable(const DOCUMENT* doc);
// Sets one translation, rotation (degrees) or scale value of the edited record and
// moves that operation last in its order.
void DocSetTransformValue(DOCUMENT* doc, int what, int axis, float value);
// All three scale factors (the "All axes" box, inch->mm and mm->inch); a mirror on an
// axis goes with its sign.
void DocSetScaleAll(DOCUMENT* doc, float value);
// Mirrors about the plane normal to axis (0 YZ, 1 XZ, 2 XY): the scale changes sign
// and the STL triangles are turned back the right way out.
void DocMirror(DOCUMENT* doc, int axis);
// A typed origin of rotation and scale: the pivot no longer follows the extents.
void DocSetPivot(DOCUMENT* doc, int axis, float value);
// The pivot rule ("Center of Ext."): on, the pivot follows the centre of the edited
// extents; off, the typed origin is cleared.
void DocSetPivotAtCentre(DOCUMENT* doc, int on);
// Translation and rotation 0, scale 1 (or -1 where mirrored), order cleared.
void DocResetTransform(DOCUMENT* doc);
// The edited record cleared whole (what was not applied is dropped); the pivot rule,
// document state, stays.
void DocDropTransform(DOCUMENT* doc);
// The centre of the edited extents as a front end shows it: where the pivot is now
// (the current object's extents, or the bounds).
void DocPivotShown(const DOCUMENT* doc, float shown[3]);

// [SECTION] Apply and save
enum { BAKE_DONE = 0, BAKE_SLC_ROTATED = 1 };
// Bakes every pending STL and SLC object in list order, resets the transforms, and with
// write set writes the baked objects to their files (clearing the modified flag of each
// written one; progress under doc->progressParent). A pending SLC object with X/Y
// rotation refuses the whole step before anything changes (BAKE_SLC_ROTATED). Objects
// whose write failed are added to notSaved. Reports DOC_CHANGED_GEOMETRY |
// DOC_CHANGED_TRANSFORM (and DOC_CHANGED_SAVED when writing) when something was baked.
int BakeViewObjects(DOCUMENT* doc, int write, std::vector<OBJ_HEADER*>* notSaved);
// The file an object is written to: its name as loaded, under the directory it was
// loaded from when that name is relative.
std::string ObjectFilePath(const OBJ_HEADER* obj);

// [SECTION] Messages
extern const char* const SLC_ROTATION_MESSAGE;  // "Cannot save SLC object.  Rotate X,Y must be zero"
