// defectsdlg.cpp - the defects dialog, its reports and its marks over the scene.
#include "operations/defectsdlg.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "mesh/mesh.h"
#include "operations/dlgview.h"
#include "render/trackball.h"
#include "render/viewaim.h"
#include "toolkit/button.h"
#include "toolkit/colors.h"
#include "toolkit/itemdefs.h"
#include "toolkit/notice.h"
#include "toolkit/textdisplay.h"
#include "toolkit/textlist.h"
#include "toolkit/tkwidget.h"
#include "toolkit/window.h"

// Declared ahead so that DefectsOf can recognise the dialog by its event function and the maker
// can pass both functions to the toolkit.
static int EF_Defects(int event, WINDOW* win, void* data);
static int CB_Defects(int id, WINDOW* w, void* record);

// [SECTION] State
struct DEFECTS_ENTRY {
    OBJ_HEADER* obj;       // checked against the view's list before use
    uint64_t signature;    // of the geometry the report was made from
    MESH_REPORT* report;   // owned; null when it could not be made
};

// One row per line of the text list, in the same order, so list item r is rows[r].
struct DEFECTS_ROW {
    OBJ_HEADER* obj;  // the row's object
    int kind;         // MESH_OPEN_EDGES ..., or -1 for a name or "no mesh checks" row
};

// Lives on the heap, held by the dialog record through dd->state and deleted by EF_Defects on
// dispose. A choice is an object, a kind and an index into that kind's listed places.
struct DEFECTS_STATE {
    std::vector<DEFECTS_ENTRY> entries;
    std::vector<DEFECTS_ROW> rows;
    OBJ_HEADER* chosenObj = nullptr;  // null: nothing chosen
    int chosenKind = -1;
    // While a kind is chosen, index stays between 0 and the last listed place: FillDefectsDlg
    // clamps it, and Previous and Next wrap it.
    int index = 0;                    // the place shown, in the kind's list

    // The document's defect marks point into these reports, so the marks must be cleared before
    // the state is deleted.
    ~DEFECTS_STATE() {
        for (DEFECTS_ENTRY& e : entries) FreeMeshReport(e.report);
    }
};

static DEFECTS_DLG* DefectsOf(WINDOW* dialog) {
    return dialog && dialog->eventFunc == EF_Defects ? static_cast<DEFECTS_DLG*>(dialog->userData) : nullptr;
}

// A null object is never found, since the loop condition stops at once.
static bool InView(const VIEW_DATA* vd, const OBJ_HEADER* obj) {
    for (int i = 0; obj && i < vd->objectCount; i++)
        if (vd->objects[i] == obj) return true;
    return false;
}

// What the report depends on: the corners and the removed marks. Hashed a word at a
// time: a fraction of the report's own cost, so that a selection change does not
// analyse a large mesh again.
static uint64_t GeometrySignature(const STL_OBJ* obj) {
    // Starts from a seed mixed with the vertex count. It then folds in the vertex bytes eight at a
    // time, the remaining bytes one by one, and finally the index of every facet marked removed.
    // With 20 bytes of vertices, two words and four single bytes are mixed.
    uint64_t h = 1469598103934665603ull ^ uint64_t(obj->vertices.size());
    // Each step xors the value in and multiplies, then folds the high bits down by 29 so that they
    // reach the low ones.
    auto mix = [&h](uint64_t w) { h = (h ^ w) * 1099511628211ull; h ^= h >> 29; };
    const size_t bytes = obj->vertices.size() * sizeof(VERTEX);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(obj->vertices.data());
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t w;
        // memcpy reads the word without needing the vertex array to be 8-byte aligned.
        memcpy(&w, p + i, 8);
        mix(w);
    }
    for (; i < bytes; i++) mix(p[i]);
    // Removing a facet changes the signature even though no corner moved.
    for (size_t t = 0; t < obj->marks.size(); t++)
        if (obj->marks[t] & MARK_REMOVED) mix(t);
    return h;
}

// The first entry for the object, or null when it has none.
static const DEFECTS_ENTRY* EntryOf(const DEFECTS_STATE* st, const OBJ_HEADER* obj) {
    for (const DEFECTS_ENTRY& e : st->entries)
        if (e.obj == obj) return &e;
    return nullptr;
}

// Drops the reports of objects that left the view and (re)makes those of the STL
// objects shown whose geometry changed.
static void RefreshReports(DEFECTS_STATE* st, VIEW_DATA* vd) {
    // Entries whose object left the view or is no longer STL are freed first. Then, with a current
    // object, only that object is analysed; with none, every STL object is. Entries of other
    // objects are kept but not checked. An entry is reused only when its signature matches and it
    // holds a report, so a failed analysis is retried on each refresh.
    std::vector<DEFECTS_ENTRY> kept;
    for (DEFECTS_ENTRY& e : st->entries) {
        if (InView(vd, e.obj) && e.obj->kind == OBJ_STL) kept.push_back(e);
        else FreeMeshReport(e.report);
    }
    st->entries.swap(kept);
    for (int i = 0; i < vd->objectCount; i++) {
        OBJ_HEADER* obj = vd->objects[i];
        if (!obj || obj->kind != OBJ_STL || (vd->current && obj != vd->current)) continue;
        const STL_OBJ* stl = AsSTL(obj);
        const uint64_t sig = GeometrySignature(stl);
        DEFECTS_ENTRY* e = nullptr;
        for (DEFECTS_ENTRY& k : st->entries)
            if (k.obj == obj) e = &k;
        if (e && e->signature == sig && e->report) continue;
        if (!e) {
            // A new entry starts with no report and signature 0, and is filled just below.
            st->entries.push_back(DEFECTS_ENTRY{obj, 0, nullptr});
            e = &st->entries.back();
        }
        // The old report goes before the new one is made; a null result later shows as a "no
        // report" row.
        FreeMeshReport(e->report);
        e->report = NewMeshReportOfObject(stl, nullptr);  // failures are reported there
        e->signature = sig;
    }
}

// [SECTION] Rows
static const int ROW_LEN = 43;  // the indent, the longest kind name and a count

// The name is padded to 34 columns and the count right-aligned in 6, so with the two-space indent
// a row is 2 + 34 + 1 + 6 = 43 characters, ROW_LEN.
static std::string KindRow(int kind, int64_t count, const char* indent) {
    char buf[96];
    snprintf(buf, sizeof buf, "%s%-34s %6lld", indent, MeshDefectName(kind), (long long)count);
    return buf;
}

// The row record is added only when the list took the text, which keeps rows[r] and list item r in
// step.
static void AddRow(DEFECTS_DLG* dd, const std::string& text, OBJ_HEADER* obj, int kind) {
    TK_LIST_DISPLAY* l = TextListOf(dd->list);
    if (!l || AddTextItem(text.c_str(), l) < 0) return;
    dd->state->rows.push_back(DEFECTS_ROW{obj, kind});
}

// A non-STL object, and an STL object without a report, each get one row of kind -1, which cannot
// be chosen. Otherwise every kind gets a row, zero counts included.
static void AddObjectRows(DEFECTS_DLG* dd, OBJ_HEADER* obj, const char* indent) {
    if (obj->kind != OBJ_STL) {
        AddRow(dd, std::string(indent) + "no mesh checks", obj, -1);
        return;
    }
    const DEFECTS_ENTRY* e = EntryOf(dd->state, obj);
    if (!e || !e->report) {
        AddRow(dd, std::string(indent) + "no report", obj, -1);
        return;
    }
    for (int k = 0; k < MESH_DEFECT_KINDS; k++) AddRow(dd, KindRow(k, e->report->defects[k].count, indent), obj, k);
}

// Null when nothing is chosen, the kind is out of range, the object has no report, or the kind
// lists no places. A kind with no listed places therefore cannot stay chosen, and callers index
// items only after a non-null result.
static const MESH_LIST* ChosenList(const DEFECTS_STATE* st) {
    if (!st->chosenObj || st->chosenKind < 0 || st->chosenKind >= MESH_DEFECT_KINDS) return nullptr;
    const DEFECTS_ENTRY* e = EntryOf(st, st->chosenObj);
    if (!e || !e->report) return nullptr;
    const MESH_LIST* l = &e->report->defects[st->chosenKind];
    return l->items.empty() ? nullptr : l;
}

// [SECTION] Marks over the scene
// The chosen kind's places of its object into the document's defect marks, or none
// (the renderer draws them from there).
static void PublishMarks(DEFECTS_DLG* dd, VIEW_DATA* vd) {
    // The marks hold a pointer into the chosen object's report and are emptied when there is no
    // choice; either way the document is told its look changed.
    const MESH_LIST* l = ChosenList(dd->state);
    vd->defectMarks = l ? DOC_DEFECT_MARKS{dd->state->chosenObj, dd->state->chosenKind, l, dd->state->index}
                        : DOC_DEFECT_MARKS{};
    DocChanged(vd, DOC_CHANGED_LOOK);
}

// Writes the place as a 1-based count: index 2 of 5000 with 1000 listed gives "3 of 5000 (1000
// listed)". A detail line follows by kind, and both lines are empty when nothing is chosen.
static void ShowPosition(DEFECTS_DLG* dd) {
    const MESH_LIST* l = ChosenList(dd->state);
    char pos[64] = "", detail[96] = "";
    if (l) {
        const int i = dd->state->index;
        const MESH_ITEM& it = l->items[size_t(i)];
        if (size_t(l->count) > l->items.size())
            snprintf(pos, sizeof pos, "%d of %lld (%zu listed)", i + 1, (long long)l->count, l->items.size());
        else
            snprintf(pos, sizeof pos, "%d of %lld", i + 1, (long long)l->count);
        const int kind = dd->state->chosenKind;
        // Kinds numbered at or below MESH_FLIPPED_EDGES are edge kinds, and AimAtChoice makes the
        // same split. A negative other means the edge has a single facet.
        if (kind <= MESH_FLIPPED_EDGES) {
            if (it.other >= 0) snprintf(detail, sizeof detail, "edge of facets %d and %d", it.facet, it.other);
            else snprintf(detail, sizeof detail, "edge of facet %d", it.facet);
        } else if (kind == MESH_DUPLICATE_FACETS && it.other >= 0) {
            snprintf(detail, sizeof detail, "facet %d, same as %d", it.facet, it.other);
        } else if (kind == MESH_INTERSECTING_FACETS && it.other >= 0) {
            snprintf(detail, sizeof detail, "facets %d and %d cross", it.facet, it.other);
        } else if (kind == MESH_OVERLAPPING_SHELLS && it.other >= 0) {
            snprintf(detail, sizeof detail, "shells of facets %d and %d", it.facet, it.other);
        } else if (kind == MESH_INSIDE_OUT_SHELLS) {
            snprintf(detail, sizeof detail, "shell of facet %d", it.facet);
        } else if (kind == MESH_NONMANIFOLD_VERTICES) {
            snprintf(detail, sizeof detail, "point of facet %d, %d fans", it.facet, it.uses);
        } else {
            snprintf(detail, sizeof detail, "facet %d", it.facet);
        }
    }
    TD_SetText(dd->position, pos);
    TD_SetText(dd->detail, detail);
}

// The rows of the present selection; the choice survives when its row is still there.
static void FillDefectsDlg(DEFECTS_DLG* dd, VIEW_DATA* vd) {
    // Reports are refreshed first, then the list and the rows are rebuilt together. With a current
    // object only its rows are shown. In All mode each object gets a name row of kind -1, followed
    // by its own rows indented by two spaces. The choice is kept when a row with the same object
    // and kind is still there and its list still has places.
    DEFECTS_STATE* st = dd->state;
    RefreshReports(st, vd);
    TK_LIST_DISPLAY* l = TextListOf(dd->list);
    if (l && l->count > 0) DeleteTextItems(0, l->count - 1, l, 0);
    st->rows.clear();
    OBJ_HEADER* cur = vd->current;
    char summary[96] = "";
    if (cur) {
        TD_SetText(dd->name, cur->name);
        AddObjectRows(dd, cur, "");
        const DEFECTS_ENTRY* e = EntryOf(st, cur);
        if (e && e->report)
            snprintf(summary, sizeof summary, "%d facets, %d shell%s", e->report->facets, e->report->shells,
                     e->report->shells == 1 ? "" : "s");
    } else {
        TD_SetText(dd->name, "All");
        int stl = 0;
        for (int i = 0; i < vd->objectCount; i++) {
            OBJ_HEADER* obj = vd->objects[i];
            if (!obj) continue;
            // A true comparison adds 1, so this counts the STL objects.
            stl += obj->kind == OBJ_STL;
            AddRow(dd, obj->name, obj, -1);
            AddObjectRows(dd, obj, "  ");
        }
        snprintf(summary, sizeof summary, "%d STL object%s", stl, stl == 1 ? "" : "s");
    }
    TD_SetText(dd->summary, summary);

    // Only a choice that has a kind can match a row here.
    int chosenRow = -1;
    for (size_t r = 0; r < st->rows.size(); r++)
        if (st->rows[r].obj == st->chosenObj && st->rows[r].kind == st->chosenKind && st->chosenKind >= 0)
            chosenRow = int(r);
    const MESH_LIST* list = chosenRow >= 0 ? ChosenList(st) : nullptr;
    if (!list) {
        st->chosenObj = nullptr;
        st->chosenKind = -1;
        st->index = 0;
    } else {
        // A shorter list after a refresh pulls the index back to its last place: index 7 with 5
        // places becomes 4.
        if (st->index >= int(list->items.size())) st->index = int(list->items.size()) - 1;
        // Reselects the row so that the list shows the kept choice.
        SelectItem(dd->list, chosenRow);
    }
    ShowPosition(dd);
    PublishMarks(dd, vd);
}

// [SECTION] Aiming
static bool Finite(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Corner k of facet t in scene coordinates; false when the facet is not in the arrays.
static bool Corner(const STL_OBJ* obj, const float m[4][4], int t, int k, float out[3]) {
    // Facet t owns vertices 3t to 3t+2. With 4 vertices, facet 1 needs index 5 and is refused; a
    // non-finite scene point is refused too.
    if (t < 0 || size_t(3 * t + 2) >= obj->vertices.size()) return false;
    const VERTEX& v = obj->vertices[size_t(3 * t + k)];
    const float p[3] = {v.x, v.y, v.z};
    ScenePoint(m, p, out);
    return Finite(out);
}

// The facet's winding normal in scene coordinates (zero when it has none).
static void FacetNormal(const STL_OBJ* obj, const float m[4][4], int t, float n[3]) {
    // The cross product of two edges from corner a. It is normalised only when non-zero, so a
    // degenerate or missing facet leaves the zero vector.
    float a[3], b[3], c[3], u[3], w[3];
    vzero(n);
    if (!Corner(obj, m, t, 0, a) || !Corner(obj, m, t, 1, b) || !Corner(obj, m, t, 2, c)) return;
    vsub(b, a, u);
    vsub(c, a, w);
    vcross(u, w, n);
    if (vlength(n) > 0.0f) vnormal(n);
}

// Turns the view onto the place shown: an edge from its facet's outside, an open edge
// a little tilted towards the gap it borders; a facet from its front.
static void AimAtChoice(DEFECTS_DLG* dd, VIEW_DATA* vd) {
    // Returns without moving the view when there is no choice, or when the object is no longer an
    // STL object in the view. The view direction starts as the facet's normal.
    const MESH_LIST* l = ChosenList(dd->state);
    OBJ_HEADER* obj = dd->state->chosenObj;
    if (!l || !InView(vd, obj) || obj->kind != OBJ_STL) return;
    const STL_OBJ* stl = AsSTL(obj);
    const MESH_ITEM& it = l->items[size_t(dd->state->index)];
    float m[4][4];
    ObjectSceneMatrix(vd, obj, m);
    float centre[3], dir[3], radius = 0.0f;
    FacetNormal(stl, m, it.facet, dir);
    const int kind = dd->state->chosenKind;
    if (kind <= MESH_FLIPPED_EDGES) {
        float a[3], b[3];
        const float pa[3] = {it.a.x, it.a.y, it.a.z}, pb[3] = {it.b.x, it.b.y, it.b.z};
        ScenePoint(m, pa, a);
        ScenePoint(m, pb, b);
        if (!Finite(a) || !Finite(b)) return;
        // For an edge the view centres on its midpoint, with half its length as the radius.
        for (int i = 0; i < 3; i++) centre[i] = (a[i] + b[i]) * 0.5f;
        float e[3];
        vsub(b, a, e);
        radius = vlength(e) * 0.5f;
        float third[3];
        if (kind == MESH_OPEN_EDGES && vlength(dir) > 0.0f) {
            // Away from the facet's corner off the edge, within its plane.
            float best = -1.0f;
            // The corner farthest from the edge's midpoint is taken as the one off the edge.
            for (int k = 0; k < 3; k++) {
                float c[3], d[3];
                if (!Corner(stl, m, it.facet, k, c)) continue;
                vsub(c, centre, d);
                if (vlength(d) > best) best = vlength(d), vcopy(c, third);
            }
            if (best > 0.0f && vlength(e) > 0.0f) {
                float out[3], en[3];
                // The vector from that corner through the midpoint, with its part along the edge
                // removed, points across the edge, out of the facet and within the facet's plane.
                vsub(centre, third, out);
                vcopy(e, en);
                vnormal(en);
                float along[3];
                vcopy(en, along);
                vscale(along, vdot(out, en));
                vsub(out, along, out);
                if (vlength(out) > 0.0f) {
                    vnormal(out);
                    // The two unit vectors are at right angles, so their sum tilts the view 45
                    // degrees from the normal towards the gap.
                    vadd(dir, out, dir);
                }
            }
        }
    } else {
        // For a facet the centre is the mean of the corners found, and the radius is the distance
        // to the farthest of them.
        int n = 0;
        vzero(centre);
        float c[3][3];
        for (int k = 0; k < 3; k++)
            if (Corner(stl, m, it.facet, k, c[n])) vadd(centre, c[n], centre), n++;
        if (n == 0) return;
        vscale(centre, 1.0f / float(n));
        for (int k = 0; k < n; k++) {
            float d[3];
            vsub(c[k], centre, d);
            if (vlength(d) > radius) radius = vlength(d);
        }
    }
    AimView(vd, centre, dir, radius);
}

// [SECTION] Dialog
static const int DD_W = 450, DD_H = 330, DD_BORDER = 3;
static const int DD_X = 6, DD_ROW_H = 20;
static const int DD_LIST_Y = 50, DD_LIST_H = 170;
static const int DD_BUTTON_W = 100, DD_BUTTON_H = 28;

// The state is made first. If the record cannot be made, or BeginDesignDialog fails, the state is
// deleted here; once the dialog exists, its dispose deletes the state. The list's callback is
// wired only after the parts are placed, and the first fill publishes the marks.
WINDOW* MakeDefectsDlg(WINDOW* view, int x, int y) {
    VIEW_DATA* vd = DialogViewData(view);
    if (!vd) return nullptr;
    DEFECTS_STATE* state = new (std::nothrow) DEFECTS_STATE;
    if (!state) return nullptr;
    DEFECTS_DLG* dd = static_cast<DEFECTS_DLG*>(NewDialogRecord(sizeof(DEFECTS_DLG)));
    if (!dd) {
        delete state;
        return nullptr;
    }
    dd->view = view;
    dd->state = state;
    WINDOW* dlg = BeginDesignDialog(x, y, DD_W, DD_H, WF_CLOSEBOX, " Defects", DD_BORDER, EF_Defects, dd);
    if (!dlg) {
        delete state;  // the record itself went with the failure
        return nullptr;
    }
    dd->dialog = dlg;
    const int font = IDEF(ID_CBFont);
    const int color = int(SYSCLR[7]);
    const int innerW = DD_W - 2 * DD_BORDER, textW = innerW - 2 * DD_X;
    dd->name = MakeTextDsp(dlg, DD_X, 4, textW, DD_ROW_H, "All", OBJ_NAME_LEN + 4, font, color, 0);
    dd->summary = MakeTextDsp(dlg, DD_X, 26, textW, DD_ROW_H, "", 64, font, color, 0);
    // A fixed-width font keeps the counts in one column.
    dd->list = MakeTextList(dlg, DD_X, DD_LIST_Y, textW, DD_LIST_H, 64, ROW_LEN, IDEF(ID_TextFont1 + 3), 0, 0,
                            DEFECTS_LIST, TL_SINGLE);
    dd->position = MakeTextDsp(dlg, DD_X, DD_LIST_Y + DD_LIST_H + 8, textW, DD_ROW_H, "", 64, font, color, 0);
    dd->detail = MakeTextDsp(dlg, DD_X, DD_LIST_Y + DD_LIST_H + 30, textW, DD_ROW_H, "", 94, font, color, 0);
    const int by = DD_LIST_Y + DD_LIST_H + 58;
    dd->previous = MakePushButton(dlg, DD_X + 20, by, DD_BUTTON_W, DD_BUTTON_H, "Previous", DEFECTS_PREVIOUS, dd, CB_Defects);
    // Right-aligned: the inner width of 444 minus 6, 20 and 100 places Next at 318, mirroring
    // Previous at 26.
    dd->next = MakePushButton(dlg, innerW - DD_X - 20 - DD_BUTTON_W, by, DD_BUTTON_W, DD_BUTTON_H, "Next", DEFECTS_NEXT, dd, CB_Defects);
    WINDOW* parts[] = {dd->name, dd->summary, dd->list, dd->position, dd->detail, dd->previous, dd->next};
    // On failure the dialog's dispose deletes the state with the record.
    if (!EndDesignDialog(dlg, parts, int(sizeof parts / sizeof parts[0]))) return nullptr;
    dd->list->auxData = dd;
    SetTextListUserCallFunc(dd->list, CB_Defects);
    FillDefectsDlg(dd, vd);
    return dlg;
}

// The state check matters because dispose nulls the state before the dialog itself goes.
void UpdateDefectsDlg(WINDOW* dialog) {
    DEFECTS_DLG* dd = DefectsOf(dialog);
    VIEW_DATA* vd = dd ? DialogViewData(dd->view) : nullptr;
    if (!vd || !dd->state) return;
    FillDefectsDlg(dd, vd);
    TK_Redraw(dialog);
}

int DefectsRowCount(WINDOW* dialog) {
    DEFECTS_DLG* dd = DefectsOf(dialog);
    return dd && dd->state ? int(dd->state->rows.size()) : 0;
}

// Either out pointer may be null. With no choosable list, the kind and index are -1 and the result
// is null.
OBJ_HEADER* DefectsChoice(WINDOW* dialog, int* kind, int* index) {
    DEFECTS_DLG* dd = DefectsOf(dialog);
    const bool chosen = dd && dd->state && ChosenList(dd->state);
    if (kind) *kind = chosen ? dd->state->chosenKind : -1;
    if (index) *index = chosen ? dd->state->index : -1;
    return chosen ? dd->state->chosenObj : nullptr;
}

static int EF_Defects(int event, WINDOW* win, void*) {
    DEFECTS_DLG* dd = static_cast<DEFECTS_DLG*>(win->userData);
    WINDOW* view = dd ? dd->view : nullptr;
    // The marks are cleared before the state is deleted because they point into its reports. The
    // state pointer is then nulled, so any later callback or update does nothing. When the view is
    // gone, the common DialogEvent call below runs without a redraw.
    if (event == WE_DISPOSE && dd && dd->state) {
        // The marks go with the dialog (and the reports they point into).
        VIEW_DATA* vd = DisposingDialogViewData(view);
        if (vd) {
            vd->defectMarks = DOC_DEFECT_MARKS{};
            DocChanged(vd, DOC_CHANGED_LOOK);
        }
        delete dd->state;
        dd->state = nullptr;
        if (vd) {
            const int rc = DialogEvent(event, win, view, VDLG_DEFECTS, 0);
            RedrawDialogView(view);
            return rc;
        }
    }
    // The close box closes and frees it.
    return DialogEvent(event, win, view, VDLG_DEFECTS, 0);
}

// The list chooses a kind (its first place); Previous and Next walk its places.
static int CB_Defects(int id, WINDOW*, void* record) {
    DEFECTS_DLG* dd = static_cast<DEFECTS_DLG*>(record);
    VIEW_DATA* vd = dd && dd->state ? DialogViewData(dd->view) : nullptr;
    if (!vd) return 0;
    DEFECTS_STATE* st = dd->state;
    switch (id) {
    case DEFECTS_LIST: {
        const int r = FindSelectedItem(dd->list, 0);
        // The old choice is dropped first, so a name row or a "no report" row leaves nothing
        // chosen.
        st->chosenObj = nullptr;
        st->chosenKind = -1;
        st->index = 0;
        if (r >= 0 && size_t(r) < st->rows.size() && st->rows[size_t(r)].kind >= 0) {
            st->chosenObj = st->rows[size_t(r)].obj;
            st->chosenKind = st->rows[size_t(r)].kind;
            // A row whose kind lists no places also leaves nothing chosen.
            if (!ChosenList(st)) st->chosenObj = nullptr, st->chosenKind = -1;  // none of that kind
        }
        break;
    }
    case DEFECTS_PREVIOUS:
    case DEFECTS_NEXT: {
        const MESH_LIST* l = ChosenList(st);
        if (!l) {
            // Nothing to walk yet: say so rather than ignore the press.
            TK_ShowNotice("Choose a kind of defect first");
            return 0;
        }
        const int n = int(l->items.size());
        // Previous adds n - 1 so that the modulo wraps: with 5 places, Previous takes index 0 to
        // 4, and Next takes 4 back to 0.
        st->index = (st->index + (id == DEFECTS_NEXT ? 1 : n - 1)) % n;
        break;
    }
    // Other ids change nothing and skip the redraws below.
    default: return 0;
    }
    ShowPosition(dd);
    PublishMarks(dd, vd);
    TK_Redraw(dd->position);
    TK_Redraw(dd->detail);
    // Aiming follows only when a choice remains, so choosing a name row updates the marks without
    // moving the view.
    if (ChosenList(st)) AimAtChoice(dd, vd);
    RedrawDialogView(dd->view);
    return 0;
}
