// meshio.cpp - 3MF through lib3mf, OBJ and PLY through assimp.
#include "formats/meshio.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <limits>
#include <map>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>

#include "Model/COM/NMR_DLLInterfaces.h"
#include "base/machine.h"
#include "base/safewrite.h"
#include "formats/byteorder.h"
#include "formats/stlobj.h"

using namespace NMR;

// [SECTION] Names
MESH_FORMAT MeshFormatOfName(const char* name) {
    // Picks the reader by the name's extension alone, not by the bytes; any other name gives
    // MESH_NONE, which ReadBytes reports as "not a 3MF, OBJ or PLY name".
    if (HasFileExtension(name, ".3mf")) return MESH_3MF;
    if (HasFileExtension(name, ".obj")) return MESH_OBJ;
    if (HasFileExtension(name, ".ply")) return MESH_PLY;
    return MESH_NONE;
}

// Indexed by 3MF unit code. The order matches the table in MillimetresPerUnit, so one code picks a
// name and a scale at the same position. These names are also written as the unit attribute of a
// saved model.
const char* MeshUnitName(int unit) {
    static const char* const names[] = {"micron", "millimeter", "centimeter", "inch", "foot", "meter"};
    return unit >= 0 && unit < 6 ? names[unit] : "unknown unit";
}

// Millimetres per 3MF unit.
static double MillimetresPerUnit(int unit) {
    // Example: code 3 (inch) gives 25.4. A code outside 0..5 counts as one millimetre, so an
    // unknown unit is read unscaled when the configured unit is millimetres.
    static const double mm[] = {0.001, 1.0, 10.0, 25.4, 304.8, 1000.0};
    return unit >= 0 && unit < 6 ? mm[unit] : 1.0;
}

// Only inches or millimetres can come out: any other configured unit gives millimetres. This is
// both the unit that 3MF coordinates are scaled into on reading and the unit named in a written
// package.
static int ConfiguredUnit() { return viewConfig.units == UNITS_IN ? MODELUNIT_INCH : MODELUNIT_MILLIMETER; }

// Where a report comes from: the reader that failed, not the code that words the report.
// Helpers below a reader take the reader's place and report under it.
struct SOURCE {
    // The function name handed to EMF_Raise; ReadBytes supplies a literal name when the throw site
    // is unknown.
    const char* function;
    // Zero when the exact line is unknown (a library exception).
    int line;
};
// Being a macro, it expands at the use, so the report names the function that writes HERE, not
// Report.
#define HERE (SOURCE{__func__, __LINE__})

// The detail is the path alone when why is empty (for example an out-of-memory report), else
// "path: why".
static void Report(const SOURCE& from, int code, const char* path, const std::string& why) {
    const std::string detail = why.empty() ? std::string(path) : std::string(path) + ": " + why;
    EMF_Raise(code, detail.c_str(), from.function, from.line);
}

// [SECTION] Building objects
namespace {
// Triangles gathered for one object; coordinates in double until they are stored.
struct PART {
    // Three consecutive vertices per triangle, with no index list; equal corners are stored again
    // for each triangle.
    std::vector<VERTEX> vertices;
    // Set only when coordinates were converted from another unit; empty otherwise.
    std::string sourceUnits;
};

// A row-major 3x4 affine map: p' = M * (x, y, z, 1).
struct AFFINE {
    // Row i gives output coordinate i; column 3 is the translation.
    double m[3][4];
    // True only when m is exactly the identity; it lets Compose and the gathering loops skip the
    // arithmetic.
    bool identity;
};
AFFINE Identity() {
    AFFINE a{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, true};
    return a;
}
// outer after inner.
AFFINE Compose(const AFFINE& outer, const AFFINE& inner) {
    // Multiplying by an identity returns the other operand unchanged, keeping its identity flag.
    if (inner.identity) return outer;
    if (outer.identity) return inner;
    AFFINE r{};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 4; j++) {
            // The inner map's implicit fourth row is (0, 0, 0, 1), so outer's translation is added
            // once to the mapped inner translation. Example: outer moves by (1, 0, 0), inner by
            // (0, 2, 0), no rotation: r.m[.][3] = (1, 2, 0).
            double s = j == 3 ? outer.m[i][3] : 0.0;
            for (int k = 0; k < 3; k++) s += outer.m[i][k] * inner.m[k][j];
            r.m[i][j] = s;
        }
    // Marked non-identity even when the product happens to be the identity; this only costs the
    // fast path.
    r.identity = false;
    return r;
}
}  // namespace

// The object of a part, finished as an STL object; null after reporting.
static STL_OBJ* BuildObject(const SOURCE& from, PART& part, const char* path, const char* directory,
                            const char* header, const LOAD_OPTIONS* options) {
    const size_t triangles = part.vertices.size() / 3;
    // Keeps triangles x 3, the vertex count, within int32_t.
    if (triangles > size_t(std::numeric_limits<int32_t>::max() / 3)) {
        Report(from, ERR_MESH_TOOBIG, path, "");
        return nullptr;
    }
    // A null object is reported as out of memory.
    STL_OBJ* obj = NewSTLObj();
    if (!obj) {
        Report(from, ERR_VIEW_NOMEM, path, "");
        return nullptr;
    }
    SetObjectName(&obj->head, path);
    obj->path = path;
    obj->directory = directory ? directory : "";
    obj->sourceUnits = part.sourceUnits;
    // snprintf cuts the header to the object's buffer.
    snprintf(obj->header, sizeof obj->header, "%s", header);
    // The vertices move into the object and leave the part empty, so a part can be built only
    // once.
    obj->vertices.swap(part.vertices);
    // One zero normal per triangle; normals from the file are never carried over.
    obj->normals.assign(triangles, NORMAL{0.0f, 0.0f, 0.0f});
    // The extents are reset first, then widened over every stored vertex.
    ResetExtents(&obj->head.extents);
    for (const VERTEX& v : obj->vertices) WidenExtents(&obj->head.extents, v.x, v.y, v.z);
    FinishSTLobject(obj, 0, options);
    return obj;
}

static bool Finite(const VERTEX& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Builds one object per part, all or none.
static int BuildObjects(const SOURCE& from, std::vector<PART>& parts, const char* path, const char* directory,
                        const char* header, const LOAD_OPTIONS* options, std::vector<STL_OBJ*>* out) {
    // Every part is checked before any object is made, so a non-finite coordinate anywhere leaves
    // out untouched. The triangle number is 1-based within its part: vertex 7 gives "triangle 3".
    size_t total = 0;
    for (const PART& p : parts) {
        total += p.vertices.size();
        for (size_t i = 0; i < p.vertices.size(); i++)
            if (!Finite(p.vertices[i])) {
                Report(from, ERR_MESH_NONFINITE, path, "triangle " + std::to_string(i / 3 + 1));
                return 1;
            }
    }
    // Empty only when every part is empty; a single empty part among full ones is skipped below
    // instead.
    if (total == 0) {
        Report(from, ERR_MESH_EMPTY, path, "");
        return 1;
    }
    std::vector<STL_OBJ*> made;
    for (PART& p : parts) {
        if (p.vertices.empty()) continue;
        STL_OBJ* obj = BuildObject(from, p, path, directory, header, options);
        if (!obj) {
            // On failure the objects already made are freed, so out gains all the parts or none of
            // them.
            for (STL_OBJ* o : made) FreeSTLObj(o);
            return 1;
        }
        made.push_back(obj);
    }
    // Appended: entries already in out stay.
    out->insert(out->end(), made.begin(), made.end());
    return 0;
}

// [SECTION] 3MF
namespace {
// Releases a lib3mf instance when it goes.
struct HELD {
    PLib3MFBase* p = nullptr;
    // Each HELD releases its one instance on every return path, including the early error returns
    // of the readers.
    ~HELD() {
        if (p) lib3mf_release(p);
    }
};

// The library's own text when it gives one; else "lib3mf error N"; else empty, which Report turns
// into the path alone.
std::string LastError(PLib3MFBase* instance) {
    DWORD code = 0;
    LPCSTR text = nullptr;
    if (instance && lib3mf_getlasterror(instance, &code, &text) == LIB3MF_OK && text && *text) return text;
    return code ? "lib3mf error " + std::to_string(code) : std::string();
}

// Copies the fields as row i, column j. The identity flag is set only when every field equals the
// identity exactly, so any rounding leaves the slow path on.
AFFINE AffineOf(const MODELTRANSFORM& t) {
    AFFINE a{};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 4; j++) a.m[i][j] = t.m_fFields[i][j];
    a.identity = true;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 4; j++)
            if (a.m[i][j] != (i == j ? 1.0 : 0.0)) a.identity = false;
    return a;
}

// The triangles of an object resource (a mesh, or components down to meshes) under
// map into part. False on a library failure (why set); depth guards cycles.
bool Gather3MF(PLib3MFModelObjectResource* res, const AFFINE& map, double scale, PART* part, std::string* why,
               int depth) {
    // A component chain deeper than 32 levels, or one that refers back to itself, stops here
    // instead of recursing without end.
    if (depth > 32) {
        *why = "components nested too deeply";
        return false;
    }
    // An object may be a mesh, a components object, or neither; the last adds nothing and is not
    // an error.
    BOOL isMesh = false, isComponents = false;
    if (lib3mf_object_ismeshobject(res, &isMesh) != LIB3MF_OK ||
        lib3mf_object_iscomponentsobject(res, &isComponents) != LIB3MF_OK) {
        *why = LastError(res);
        return false;
    }
    if (isMesh) {
        DWORD nv = 0, nt = 0;
        if (lib3mf_meshobject_getvertexcount(res, &nv) != LIB3MF_OK ||
            lib3mf_meshobject_gettrianglecount(res, &nt) != LIB3MF_OK) {
            *why = LastError(res);
            return false;
        }
        // Sized at least 1 so data() points at storage even for an empty mesh; the copy calls are
        // skipped when the count is 0.
        std::vector<MODELMESHVERTEX> vs(nv ? nv : 1);
        std::vector<MODELMESHTRIANGLE> ts(nt ? nt : 1);
        if ((nv && lib3mf_meshobject_getvertices(res, vs.data(), nv, nullptr) != LIB3MF_OK) ||
            (nt && lib3mf_meshobject_gettriangleindices(res, ts.data(), nt, nullptr) != LIB3MF_OK)) {
            *why = LastError(res);
            return false;
        }
        part->vertices.reserve(part->vertices.size() + size_t(nt) * 3);
        for (DWORD t = 0; t < nt; t++)
            for (int k = 0; k < 3; k++) {
                const DWORD i = ts[t].m_nIndices[k];
                // Indices are checked before use. Example: nv = 4 and index 4 gives "triangle 1
                // names vertex 4 of 4" (triangle 1-based, vertex 0-based as stored).
                if (i >= nv) {
                    *why = "triangle " + std::to_string(t + 1) + " names vertex " + std::to_string(i) +
                           " of " + std::to_string(nv);
                    return false;
                }
                const float* p = vs[i].m_fPosition;
                // Identity and no conversion: the file's floats are stored bit for bit.
                if (map.identity && scale == 1.0) {
                    part->vertices.push_back(VERTEX{p[0], p[1], p[2]});
                    continue;
                }
                double q[3];
                for (int r = 0; r < 3; r++)
                    q[r] = (map.m[r][0] * p[0] + map.m[r][1] * p[1] + map.m[r][2] * p[2] + map.m[r][3]) * scale;
                part->vertices.push_back(VERTEX{float(q[0]), float(q[1]), float(q[2])});
            }
        return true;
    }
    if (!isComponents) return true;
    DWORD count = 0;
    if (lib3mf_componentsobject_getcomponentcount(res, &count) != LIB3MF_OK) {
        *why = LastError(res);
        return false;
    }
    for (DWORD c = 0; c < count; c++) {
        // Both handles are released at the end of each pass, after the recursion has used them.
        HELD comp, sub;
        MODELTRANSFORM t;
        if (lib3mf_componentsobject_getcomponent(res, c, &comp.p) != LIB3MF_OK ||
            lib3mf_component_getobjectresource(comp.p, &sub.p) != LIB3MF_OK ||
            lib3mf_component_gettransform(comp.p, &t) != LIB3MF_OK) {
            *why = LastError(comp.p ? comp.p : res);
            return false;
        }
        // The component's transform applies first, then the parent's map ("outer after inner").
        if (!Gather3MF(sub.p, Compose(map, AffineOf(t)), scale, part, why, depth + 1)) return false;
    }
    return true;
}

int Read3MF(const unsigned char* data, size_t len, const char* path, const char* directory,
            const LOAD_OPTIONS* options, std::vector<STL_OBJ*>* out) {
    HELD model, reader, items;
    // Both the model and its reader are needed before anything can be read; either failing is a
    // parse report.
    if (lib3mf_createmodel(&model.p) != LIB3MF_OK || lib3mf_model_queryreader(model.p, "3mf", &reader.p) != LIB3MF_OK) {
        Report(HERE, ERR_MESH_PARSE, path, LastError(model.p));
        return 1;
    }
    lib3mf_reader_setstrictmodeactive(reader.p, false);
    // The copy holds the whole input a second time while the package is read.
    std::vector<BYTE> bytes(data, data + len);  // the library takes a writable buffer
    if (lib3mf_reader_readfrombuffer(reader.p, bytes.data(), bytes.size()) != LIB3MF_OK) {
        Report(HERE, ERR_MESH_PARSE, path, LastError(reader.p));
        return 1;
    }
    DWORD unit = MODELUNIT_MILLIMETER;
    // The result is not checked: on failure unit keeps its millimetre start value.
    lib3mf_model_getunit(model.p, &unit);
    const int target = ConfiguredUnit();
    // Equal units give exactly 1.0, so the fast path stays on. Example: an inch file read with
    // millimetres configured gives 25.4 / 1 = 25.4; a millimetre file read with inches gives 1 /
    // 25.4.
    const double scale = int(unit) == target ? 1.0 : MillimetresPerUnit(int(unit)) / MillimetresPerUnit(target);
    std::vector<PART> parts;
    if (lib3mf_model_getbuilditems(model.p, &items.p) != LIB3MF_OK) {
        Report(HERE, ERR_MESH_PARSE, path, LastError(model.p));
        return 1;
    }
    for (;;) {
        BOOL more = false;
        // A failing step ends the loop the same way as the end of the list; it is not reported.
        if (lib3mf_builditemiterator_movenext(items.p, &more) != LIB3MF_OK || !more) break;
        HELD item, res;
        MODELTRANSFORM t;
        std::string why;
        if (lib3mf_builditemiterator_getcurrent(items.p, &item.p) != LIB3MF_OK ||
            lib3mf_builditem_getobjectresource(item.p, &res.p) != LIB3MF_OK ||
            lib3mf_builditem_getobjecttransform(item.p, &t) != LIB3MF_OK) {
            Report(HERE, ERR_MESH_PARSE, path, LastError(item.p ? item.p : items.p));
            return 1;
        }
        // One part per build item, so each item becomes its own object; a resource placed by two
        // items yields two objects.
        parts.emplace_back();
        // The source unit is recorded only when coordinates were actually converted.
        if (scale != 1.0) parts.back().sourceUnits = MeshUnitName(int(unit));
        // The item's transform is the root map; component transforms compose under it.
        if (!Gather3MF(res.p, AffineOf(t), scale, &parts.back(), &why, 0)) {
            Report(HERE, ERR_MESH_PARSE, path, why);
            return 1;
        }
    }
    return BuildObjects(HERE, parts, path, directory, "3MF mesh", options, out);
}

// [SECTION] OBJ and PLY
void GatherNode(const aiScene* scene, const aiNode* node, const AFFINE& above, PART* part) {
    const aiMatrix4x4& t = node->mTransformation;
    // Rows a, b and c of the node matrix become the map; row d is left out.
    AFFINE here{{{t.a1, t.a2, t.a3, t.a4}, {t.b1, t.b2, t.b3, t.b4}, {t.c1, t.c2, t.c3, t.c4}}, t.IsIdentity()};
    // A node's map is its parent's map applied after its own transform.
    const AFFINE map = Compose(above, here);
    for (unsigned i = 0; i < node->mNumMeshes; i++) {
        // The node holds indices into the scene's mesh table, not meshes.
        const aiMesh* mesh = scene->mMeshes[node->mMeshes[i]];
        part->vertices.reserve(part->vertices.size() + size_t(mesh->mNumFaces) * 3);
        for (unsigned f = 0; f < mesh->mNumFaces; f++) {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices != 3) continue;  // points and lines
            for (int k = 0; k < 3; k++) {
                const aiVector3D& p = mesh->mVertices[face.mIndices[k]];
                // No unit conversion for OBJ and PLY: coordinates are kept as the file gives them.
                if (map.identity) {
                    part->vertices.push_back(VERTEX{p.x, p.y, p.z});
                    continue;
                }
                double q[3];
                for (int r = 0; r < 3; r++)
                    q[r] = map.m[r][0] * p.x + map.m[r][1] * p.y + map.m[r][2] * p.z + map.m[r][3];
                part->vertices.push_back(VERTEX{float(q[0]), float(q[1]), float(q[2])});
            }
        }
    }
    // Every child goes into the same part, so an OBJ or PLY file always gives one object.
    for (unsigned c = 0; c < node->mNumChildren; c++) GatherNode(scene, node->mChildren[c], map, part);
}

// Binary PLY of triangles is read here directly: assimp's reader builds a property
// tree of every value first and takes four times as long as a binary STL of the same
// part. Only the plain case: a binary body, a "vertex" element with scalar x, y and z,
// a "face" element whose one list (vertex_indices or vertex_index) names three corners
// in range on every face, every other element and property scalar. Anything else, a
// short body included, goes to assimp, which reads or refuses it as before.
namespace ply {
// The order matches the byte sizes in SizeOf.
enum TYPE { T_NONE, T_I8, T_U8, T_I16, T_U16, T_I32, T_U32, T_F32, T_F64 };
// Both the classic and the sized type names are accepted; an unknown name gives T_NONE, which
// makes ReadBinary hand the file to assimp.
TYPE TypeOf(const std::string& n) {
    static const struct {
        const char* name;
        TYPE type;
    } names[] = {{"char", T_I8},    {"int8", T_I8},     {"uchar", T_U8},  {"uint8", T_U8},    {"short", T_I16},
                 {"int16", T_I16},  {"ushort", T_U16},  {"uint16", T_U16}, {"int", T_I32},    {"int32", T_I32},
                 {"uint", T_U32},   {"uint32", T_U32},  {"float", T_F32}, {"float32", T_F32}, {"double", T_F64},
                 {"float64", T_F64}};
    for (const auto& x : names)
        if (n == x.name) return x.type;
    return T_NONE;
}
size_t SizeOf(TYPE t) {
    static const size_t sizes[] = {0, 1, 1, 2, 2, 4, 4, 4, 8};
    // Indexed by TYPE; T_NONE has size 0.
    return sizes[t];
}
struct PROP {
    // countType stays T_NONE for a scalar property.
    TYPE type = T_NONE, countType = T_NONE;  // countType set for a list
    std::string name;
};
struct ELEMENT {
    std::string name;
    unsigned long long count = 0;
    std::vector<PROP> props;
    // Only scalar properties count, since a list's length changes from element to element.
    size_t fixedSize = 0;  // bytes of one element without lists
};

// The value at p, of type t, in the file's byte order.
double Value(const unsigned char* p, TYPE t, bool big) {
    unsigned char b[8];
    const size_t n = SizeOf(t);
    // For a big-endian file the n bytes are reversed into b before being read as the host type.
    if (big)
        for (size_t i = 0; i < n; i++) b[i] = p[n - 1 - i];
    else
        memcpy(b, p, n);
    switch (t) {
    case T_I8: return double(int8_t(b[0]));
    case T_U8: return double(b[0]);
    case T_I16: { int16_t v; memcpy(&v, b, 2); return v; }
    case T_U16: { uint16_t v; memcpy(&v, b, 2); return v; }
    case T_I32: { int32_t v; memcpy(&v, b, 4); return v; }
    case T_U32: { uint32_t v; memcpy(&v, b, 4); return v; }
    case T_F32: { float v; memcpy(&v, b, 4); return v; }
    case T_F64: { double v; memcpy(&v, b, 8); return v; }
    // T_NONE yields 0.
    default: return 0;
    }
}

// True when the file is the plain case and its triangles are in part.
bool ReadBinary(const unsigned char* data, size_t len, PART* part) {
    const char* text = reinterpret_cast<const char*>(data);
    // The header is looked for in the first 64 KiB only, and must end with a bare line feed. A
    // header ending "end_header\r\n" is not found, so such files go to assimp.
    const size_t head = std::string(text, std::min(len, size_t(1) << 16)).find("end_header\n");
    if (len < 4 || memcmp(data, "ply\n", 4) != 0 || head == std::string::npos) return false;
    // Only the header text, up to end_header, is split into lines.
    std::istringstream in(std::string(text, head));
    bool big = false, formatSeen = false;
    std::vector<ELEMENT> elements;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "format") {
            std::string form;
            words >> form;
            // An ASCII body is not handled here and goes to assimp.
            if (form != "binary_little_endian" && form != "binary_big_endian") return false;
            big = form == "binary_big_endian";
            formatSeen = true;
        } else if (key == "element") {
            elements.emplace_back();
            // Both the element name and a numeric count must parse.
            if (!(words >> elements.back().name >> elements.back().count)) return false;
        } else if (key == "property") {
            // A property before any element cannot be placed.
            if (elements.empty()) return false;
            PROP p;
            std::string type;
            words >> type;
            if (type == "list") {
                std::string countType;
                words >> countType >> type;
                p.countType = TypeOf(countType);
                // A list whose count is a float is refused.
                if (p.countType == T_NONE || p.countType == T_F32 || p.countType == T_F64) return false;
            }
            p.type = TypeOf(type);
            if (p.type == T_NONE || !(words >> p.name)) return false;
            if (p.countType == T_NONE) elements.back().fixedSize += SizeOf(p.type);
            elements.back().props.push_back(p);
        } else if (key != "ply" && key != "comment" && key != "obj_info" && !key.empty()) {
            return false;
        }
    }
    if (!formatSeen) return false;
    std::vector<float> xyz;
    std::vector<uint32_t> corners;
    bool haveVertices = false, haveFaces = false;
    // 11 is the length of "end_header\n", so at starts at the first body byte.
    size_t at = head + 11;
    for (const ELEMENT& e : elements) {
        // For each element, finds where x, y, z and the index list sit and how many lists there
        // are.
        int ix = -1, iy = -1, iz = -1, list = -1, lists = 0;
        for (size_t i = 0; i < e.props.size(); i++) {
            const PROP& p = e.props[i];
            if (p.countType != T_NONE) {
                lists++;
                if (p.name == "vertex_indices" || p.name == "vertex_index") list = int(i);
            } else if (p.name == "x") ix = int(i);
            else if (p.name == "y") iy = int(i);
            else if (p.name == "z") iz = int(i);
        }
        const bool vertex = e.name == "vertex", face = e.name == "face";
        // Refuses a vertex element without x, y and z or with any list; a face element without
        // exactly one list, named as an index list; a list in any other element; and a second
        // vertex or face element. A face may still carry extra scalar properties.
        if ((vertex && (ix < 0 || iy < 0 || iz < 0 || lists)) || (face && (list < 0 || lists != 1)) ||
            (!face && lists) || (vertex && haveVertices) || (face && haveFaces))
            return false;
        if (!face) {
            // The claimed count must fit in the bytes left. Example: 100 bytes left and 12-byte
            // elements allow at most 8; a zero-size element divides by 1 instead of 0.
            if (e.count > (len - at) / std::max<size_t>(e.fixedSize, 1) + (e.fixedSize == 0)) return false;
            if (vertex) {
                xyz.resize(size_t(e.count) * 3);
                // The byte offset of each coordinate inside one element is the sum of the sizes
                // before it.
                size_t offsets[3] = {0, 0, 0};
                size_t off = 0;
                for (size_t i = 0; i < e.props.size(); i++) {
                    if (int(i) == ix) offsets[0] = off;
                    if (int(i) == iy) offsets[1] = off;
                    if (int(i) == iz) offsets[2] = off;
                    off += SizeOf(e.props[i].type);
                }
                const TYPE types[3] = {e.props[size_t(ix)].type, e.props[size_t(iy)].type, e.props[size_t(iz)].type};
                // Little-endian float32 coordinates are copied as they are; any other layout goes
                // through Value.
                const bool plain = !big && types[0] == T_F32 && types[1] == T_F32 && types[2] == T_F32;
                for (size_t v = 0; v < e.count; v++, at += e.fixedSize)
                    for (int k = 0; k < 3; k++) {
                        float& to = xyz[v * 3 + size_t(k)];
                        if (plain) memcpy(&to, data + at + offsets[k], 4);
                        else to = float(Value(data + at + offsets[k], types[k], big));
                    }
                haveVertices = true;
            } else {
                // Other scalar-only elements are skipped whole; the bound above keeps at within
                // the body.
                at += size_t(e.count) * e.fixedSize;
            }
            continue;
        }
        // The reservation is capped by the body length, so a huge claimed count cannot reserve
        // beyond what the bytes could hold.
        corners.reserve(size_t(std::min<unsigned long long>(e.count, len)) * 3);
        // The usual layout (little-endian, a byte count and 32-bit indices, nothing else)
        // without the general loop.
        const PROP& only = e.props[0];
        // The common layout is one list with a 1-byte count and 32-bit indices, which is 13 bytes
        // per face.
        if (!big && e.props.size() == 1 && SizeOf(only.countType) == 1 && (only.type == T_I32 || only.type == T_U32)) {
            // Every face must fit: 13 bytes each.
            if (e.count > (len - at) / 13) return false;
            for (unsigned long long f = 0; f < e.count; f++, at += 13) {
                // Every face must have exactly three corners.
                if (data[at] != 3) return false;
                int32_t c[3];
                memcpy(c, data + at + 1, 12);
                // Negative signed indices are refused; unsigned ones are range-checked after all
                // elements.
                if (only.type == T_I32 && (c[0] < 0 || c[1] < 0 || c[2] < 0)) return false;
                corners.insert(corners.end(), {uint32_t(c[0]), uint32_t(c[1]), uint32_t(c[2])});
            }
            haveFaces = true;
            continue;
        }
        // The general path walks each face property in order; scalar properties are stepped over.
        for (unsigned long long f = 0; f < e.count; f++)
            for (const PROP& p : e.props) {
                if (p.countType == T_NONE) {
                    at += SizeOf(p.type);
                    continue;
                }
                const size_t cs = SizeOf(p.countType), is = SizeOf(p.type);
                // The count must lie inside the body before it is read.
                if (at + cs > len) return false;
                const double n = Value(data + at, p.countType, big);
                at += cs;
                // The index list must have exactly three entries.
                if (&p == &e.props[size_t(list)] && n != 3) return false;
                // The n entries of this list must lie inside the body; a negative count is
                // refused.
                if (n < 0 || double(len - at) < n * double(is)) return false;
                for (int k = 0; k < int(n); k++, at += is) {
                    const double i = Value(data + at, p.type, big);
                    if (&p == &e.props[size_t(list)]) {
                        // The index must be a value a uint32_t holds.
                        if (!(i >= 0 && i <= double(UINT32_MAX))) return false;
                        corners.push_back(uint32_t(i));
                    }
                }
            }
        // A step past the end on the last scalar property is caught here.
        if (at > len) return false;
        haveFaces = true;
    }
    // Both a vertex and a face element are needed.
    if (!haveVertices || !haveFaces || at > len) return false;
    const size_t nv = xyz.size() / 3;
    // Any corner naming a vertex that does not exist sends the file to assimp.
    for (uint32_t c : corners)
        if (c >= nv) return false;
    part->vertices.reserve(part->vertices.size() + corners.size());
    // Indexed faces become three stored vertices per triangle.
    for (uint32_t c : corners) part->vertices.push_back(VERTEX{xyz[size_t(c) * 3], xyz[size_t(c) * 3 + 1], xyz[size_t(c) * 3 + 2]});
    return true;
}
}  // namespace ply

// An ASCII PLY holds one line per element; the importer takes a file that ends early
// as far as it goes, so the lines are counted against the header's element counts.
// Empty when they agree (or the file is not ASCII PLY), else why not.
std::string AsciiPlyShortfall(const unsigned char* data, size_t len) {
    const std::string text(reinterpret_cast<const char*>(data), len);
    const size_t end = text.find("end_header");
    // Returns empty when the text does not start with "ply", has no end_header, or has no "format
    // ascii" before end_header.
    if (text.compare(0, 3, "ply") != 0 || text.find("format ascii") > end || end == std::string::npos) return "";
    unsigned long long claimed = 0;
    // Sums the counts of the element lines before end_header. Example: "element vertex 8" and
    // "element face 12" claim 20.
    for (size_t at = text.find("\nelement "); at < end; at = text.find("\nelement ", at + 1)) {
        const size_t sp = text.find(' ', at + 9);
        // The count is the number after the element's name.
        if (sp < end) claimed += strtoull(text.c_str() + sp + 1, nullptr, 10);
    }
    unsigned long long lines = 0;
    // Counting starts at the line feed that ends the end_header line; lines holding only spaces,
    // tabs or carriage returns do not count.
    size_t at = text.find('\n', end);
    while (at != std::string::npos && at + 1 < text.size()) {
        const size_t next = text.find('\n', at + 1);
        const size_t stop = next == std::string::npos ? text.size() : next;
        if (text.find_first_not_of(" \t\r", at + 1) < stop) lines++;
        at = next;
    }
    // Only a shortfall is reported; more lines than claimed pass. Example: 20 claimed, 18 lines
    // gives "header claims 20 elements, file holds 18".
    if (lines >= claimed) return "";
    return "header claims " + std::to_string(claimed) + " elements, file holds " + std::to_string(lines);
}

int ReadAssimp(MESH_FORMAT format, const unsigned char* data, size_t len, const char* path,
               const char* directory, const LOAD_OPTIONS* options, std::vector<STL_OBJ*>* out) {
    // PLY tries the direct binary reader first, then the ASCII line count, and only then assimp.
    if (format == MESH_PLY) {
        std::vector<PART> parts(1);
        if (ply::ReadBinary(data, len, &parts[0]))
            return BuildObjects(HERE, parts, path, directory, "PLY mesh", options, out);
        const std::string shortfall = AsciiPlyShortfall(data, len);
        if (!shortfall.empty()) {
            Report(HERE, ERR_MESH_PARSE, path, shortfall);
            return 1;
        }
    }
    Assimp::Importer importer;
    // Only what a triangle list needs: polygons cut into triangles and the indices
    // checked; no joining of vertices, no normals, no clean-up that would change the
    // triangles the file holds.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    const unsigned flags = aiProcess_Triangulate | aiProcess_ValidateDataStructure;
    // The extension hint names the format, since the bytes come with no file name.
    const aiScene* scene = importer.ReadFileFromMemory(data, len, flags, format == MESH_OBJ ? "obj" : "ply");
    // A null scene or root node is a parse report carrying the importer's error text.
    if (!scene || !scene->mRootNode) {
        Report(HERE, ERR_MESH_PARSE, path, importer.GetErrorString());
        return 1;
    }
    // The whole scene becomes one part, whatever number of nodes and meshes it holds.
    std::vector<PART> parts(1);
    GatherNode(scene, scene->mRootNode, Identity(), &parts[0]);
    return BuildObjects(HERE, parts, path, directory, format == MESH_OBJ ? "OBJ mesh" : "PLY mesh", options, out);
}
}  // namespace

// [SECTION] Reading
static int ReadBytes(MESH_FORMAT format, const unsigned char* data, size_t len, const char* path,
                     const char* directory, const LOAD_OPTIONS* options, std::vector<STL_OBJ*>* out) {
    // A null out returns 1 without a report.
    if (!out) return 1;
    // What the libraries throw is reported under the reader they threw in.
    const SOURCE reader{format == MESH_3MF ? "Read3MF" : "ReadAssimp", 0};
    try {
        // Each reader reports its own failures; only exceptions are reported here.
        if (format == MESH_3MF) return Read3MF(data, len, path, directory, options, out);
        if (format == MESH_OBJ || format == MESH_PLY) return ReadAssimp(format, data, len, path, directory, options, out);
    } catch (const std::bad_alloc&) {
        Report(reader, ERR_VIEW_NOMEM, path, "");
        return 1;
    } catch (const std::exception& e) {
        Report(reader, ERR_MESH_PARSE, path, e.what());
        return 1;
    }
    // Reached for MESH_NONE or any other format value.
    Report(HERE, ERR_MESH_PARSE, path, "not a 3MF, OBJ or PLY name");
    return 1;
}

int ReadMeshBytes(MESH_FORMAT format, const unsigned char* data, size_t len, const char* path,
                  const LOAD_OPTIONS* options, std::vector<STL_OBJ*>* out) {
    // Bytes in memory have no directory, so the object's directory is empty.
    return ReadBytes(format, data, len, path, "", options, out);
}

int ReadMeshFile(const char* path, const char* directory, const LOAD_OPTIONS* options,
                 std::vector<STL_OBJ*>* out) {
    // The whole file is read into memory, its size taken by seeking to the end.
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes;
    if (in) {
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        in.seekg(0, std::ios::beg);
        if (size >= 0) {
            bytes.resize(size_t(size));
            if (size > 0) in.read(reinterpret_cast<char*>(bytes.data()), size);
        }
    }
    // Either a failed open or a failed read is reported with the text of errno.
    if (!in) {
        Report(HERE, ERR_MESH_OPENREAD, path, strerror(errno));
        return 1;
    }
    // An empty file still passes a non-null pointer with length 0; the reader then refuses it or
    // BuildObjects reports it empty.
    static const unsigned char none = 0;
    return ReadBytes(MeshFormatOfName(path), bytes.empty() ? &none : bytes.data(), bytes.size(), path, directory,
                     options, out);
}

// [SECTION] Writing 3MF
// The package is put together here with libzip: lib3mf's writer keeps six decimals of
// every coordinate, which is not the float the object holds. "%.9g" is (nine
// significant digits name a float exactly).
static const char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"model\" ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/>"
    "</Types>\n";
static const char kRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
    "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/></Relationships>\n";

// Escapes &, <, > and the double quote; a null string gives an empty one.
static std::string XmlText(const char* s) {
    std::string out;
    for (; s && *s; s++) switch (*s) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += *s;
        }
    return out;
}

// One object per part with ids starting at 1, and one build item per object with no transform.
static std::string ModelXml(const std::vector<MESH_PART>& parts) {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<model unit=\"";
    // Coordinates are written as stored and labelled with the configured unit.
    x += MeshUnitName(ConfiguredUnit());
    x += "\" xml:lang=\"en-US\" xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">\n<resources>\n";
    char buf[160];
    for (size_t p = 0; p < parts.size(); p++) {
        const MESH_PART& part = parts[p];
        x += "<object id=\"" + std::to_string(p + 1) + "\" type=\"model\" name=\"" + XmlText(part.name) +
             "\"><mesh><vertices>\n";
        // Equal corners become one vertex, so that the package says which triangles meet.
        std::map<std::tuple<float, float, float>, size_t> index;
        // Rounded down to whole triangles: 10 vertices give 9 corners, and the last vertex is
        // dropped.
        std::vector<size_t> corner(part.vertexCount / 3 * 3);
        for (size_t i = 0; i < corner.size(); i++) {
            const VERTEX& v = part.vertices[i];
            // A new corner takes the next number (the current map size); a repeated one keeps its
            // first number, so the order of vertex lines matches the numbers. Tuple comparison
            // holds 0.0 and -0.0 equal, so they merge into the first one seen.
            auto at = index.emplace(std::make_tuple(v.x, v.y, v.z), index.size());
            if (at.second) {
                snprintf(buf, sizeof buf, "<vertex x=\"%.9g\" y=\"%.9g\" z=\"%.9g\"/>\n", double(v.x), double(v.y),
                         double(v.z));
                x += buf;
            }
            corner[i] = at.first->second;
        }
        x += "</vertices><triangles>\n";
        // Each group of three corner numbers becomes one triangle.
        for (size_t t = 0; t + 2 < corner.size(); t += 3) {
            snprintf(buf, sizeof buf, "<triangle v1=\"%zu\" v2=\"%zu\" v3=\"%zu\"/>\n", corner[t], corner[t + 1],
                     corner[t + 2]);
            x += buf;
        }
        x += "</triangles></mesh></object>\n";
    }
    x += "</resources>\n<build>";
    // Each object is built once, with no transform.
    for (size_t p = 0; p < parts.size(); p++) x += "<item objectid=\"" + std::to_string(p + 1) + "\"/>";
    return x + "</build>\n</model>\n";
}

int Write3MF(const char* path, const std::vector<MESH_PART>& parts) {
    // The whole model XML is built before anything touches the disk.
    const std::string model = ModelXml(parts);
    // libzip writes whole files: the package goes to a temporary file first, then
    // through the safe writer to its place.
    char temp[] = "/tmp/kelmo3mfXXXXXX";
    // mkstemp makes the file so the name is unique; it is closed at once because libzip opens it
    // again by name.
    const int fd = mkstemp(temp);
    if (fd < 0) {
        Report(HERE, ERR_MESH_WRITE, path, strerror(errno));
        return 1;
    }
    close(fd);
    int err = 0;
    // ZIP_TRUNCATE empties the temporary file that mkstemp made.
    zip_t* zip = zip_open(temp, ZIP_TRUNCATE, &err);
    bool ok = zip != nullptr;
    const struct {
        const char* name;
        const char* data;
        size_t len;
    } entries[] = {{"[Content_Types].xml", kContentTypes, sizeof kContentTypes - 1},
                   {"_rels/.rels", kRels, sizeof kRels - 1},
                   {"3D/3dmodel.model", model.data(), model.size()}};
    for (const auto& e : entries) {
        if (!ok) break;
        // libzip does not copy the buffer, so each buffer must live until zip_close; model lives
        // until the function returns.
        zip_source_t* src = zip_source_buffer(zip, e.data, e.len, 0);
        ok = src && zip_file_add(zip, e.name, src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) >= 0;
        // Adding a file takes the source only on success, so a refused source is freed here.
        if (src && !ok) zip_source_free(src);
    }
    // The error text is taken before closing, because a successful zip_close frees the handle.
    std::string why = zip ? zip_strerror(zip) : "cannot make the package";
    if (ok) {
        ok = zip_close(zip) == 0;
        if (!ok) why = zip_strerror(zip);
    }
    // On any failure the archive is discarded, so nothing half-written is kept.
    if (!ok && zip) zip_discard(zip);
    std::vector<unsigned char> bytes;
    if (ok) {
        std::ifstream in(temp, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // An empty read counts as failure.
        ok = !bytes.empty();
    }
    // The temporary file is removed on every path once it exists.
    unlink(temp);
    if (!ok) {
        Report(HERE, ERR_MESH_WRITE, path, why);
        return 1;
    }
    // Returns 1 when the safe writer fails; nothing more is reported here.
    return SafeWriteBytes(path, bytes.data(), bytes.size()) == 0 ? 0 : 1;
}
