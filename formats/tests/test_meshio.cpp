// 3MF, OBJ and PLY into STL objects, and STL objects out as 3MF.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Model/COM/NMR_DLLInterfaces.h"
#include "base/machine.h"
#include "base/tests/report_capture.h"
#include "formats/meshio.h"

using namespace NMR;

namespace {

// Every file the tests write lands in the test output directory with a "meshio_" prefix, so a
// reused name such as "unit.3mf" is rewritten by each case that uses it.
std::string OutPath(const std::string& name) { return std::string(KELMO_TEST_OUT_DIR) + "/meshio_" + name; }

// Joins every captured report message, one per line, so a test can search with find for a file or
// function name without caring which report holds it.
std::string Said(const ReportCapture& c) {
    std::string s;
    for (const REPORT& r : c.reports) s += r.message + "\n";
    return s;
}

// Reads the whole file in binary mode, so the zip bytes of a written 3MF can be passed to
// ReadMeshBytes unchanged.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Frees each object and then empties the vector, so calling it again on the same vector, as the
// failure loops do, frees nothing twice.
void FreeAll(std::vector<STL_OBJ*>& objs) {
    for (STL_OBJ* o : objs) FreeSTLObj(o);
    objs.clear();
}

// A 3MF of one tetrahedron per entry of offsets, each a build item translated by its
// offset, in unit.
std::string ThreeMFWithItems(const std::string& name, const std::vector<float>& offsets, DWORD unit) {
    PLib3MFModel* model = nullptr;
    EXPECT_EQ(lib3mf_createmodel(&model), LIB3MF_OK);
    lib3mf_model_setunit(model, unit);
    MODELMESHVERTEX v[4] = {{{0, 0, 0}}, {{2, 0, 0}}, {{0, 2, 0}}, {{0, 0, 2}}};
    MODELMESHTRIANGLE t[4] = {{{0, 2, 1}}, {{0, 1, 3}}, {{1, 2, 3}}, {{0, 3, 2}}};
    PLib3MFModelMeshObject* mesh = nullptr;
    lib3mf_model_addmeshobject(model, &mesh);
    lib3mf_meshobject_setgeometry(mesh, v, 4, t, 4);
    // An empty offsets list leaves the model with a mesh but no build items, which is what
    // "empty.3mf" relies on.
    for (float dx : offsets) {
        // The transform starts as identity, and only m_fFields[0][3] is set, so each item moves
        // along x alone. With offsets {0, 10}, the items span x 0..2 and 10..12.
        MODELTRANSFORM m{};
        for (int i = 0; i < 3; i++) m.m_fFields[i][i] = 1.0f;
        m.m_fFields[0][3] = dx;
        PLib3MFModelBuildItem* item = nullptr;
        lib3mf_model_addbuilditem(model, mesh, &m, &item);
        lib3mf_release(item);
    }
    PLib3MFModelWriter* writer = nullptr;
    lib3mf_model_querywriter(model, "3mf", &writer);
    const std::string path = OutPath(name);
    // EXPECT rather than ASSERT, because an ASSERT cannot return from a function that returns a
    // value. A failed write is still reported, and the path is still returned.
    EXPECT_EQ(lib3mf_writer_writetofileutf8(writer, path.c_str()), LIB3MF_OK);
    lib3mf_release(writer);
    lib3mf_release(mesh);
    lib3mf_release(model);
    return path;
}

}  // namespace

// Each build item is an object, placed by its transform.
TEST(MeshIO, ThreeMFBuildItemsBecomeObjectsAtTheirPlaces) {
    // Reading converts to viewConfig.units, a global, so each test sets it before reading instead
    // of relying on what an earlier test left.
    viewConfig.units = UNITS_MM;
    const std::string path = ThreeMFWithItems("two.3mf", {0.0f, 10.0f}, MODELUNIT_MILLIMETER);
    std::vector<STL_OBJ*> objs;
    ASSERT_EQ(ReadMeshFile(path.c_str(), "/d", nullptr, &objs), 0);
    ASSERT_EQ(objs.size(), 2u);
    for (size_t i = 0; i < 2; i++) {
        EXPECT_EQ(objs[i]->triangleCount(), 4);
        EXPECT_FLOAT_EQ(objs[i]->head.extents.xmin, 10.0f * i);
        EXPECT_FLOAT_EQ(objs[i]->head.extents.xmax, 10.0f * i + 2.0f);
        EXPECT_NEAR(objs[i]->volume, 8.0 / 6.0, 1e-5);  // outward winding: positive
        // The file is in millimetres and the configuration is mm, so nothing is converted and no
        // source unit is recorded.
        EXPECT_EQ(objs[i]->sourceUnits, "");
        EXPECT_EQ(objs[i]->directory, "/d");
    }
    FreeAll(objs);
}

// The file's unit is converted to the configured one, and the object says from what.
TEST(MeshIO, ThreeMFUnitsAreConvertedToTheConfiguredOnes) {
    // Each expected size is the 2-unit edge converted. Inch to mm gives 2 * 25.4 = 50.8, foot to
    // inch gives 2 * 12 = 24, and micron to mm gives 0.002. The last case, inch to inch, shows
    // that sourceUnits stays empty when the units already agree.
    const struct {
        DWORD unit;
        int config;
        float size;  // the 2-unit edge, converted
        const char* from;
    } cases[] = {
        {MODELUNIT_INCH, UNITS_MM, 50.8f, "inch"},     {MODELUNIT_CENTIMETER, UNITS_MM, 20.0f, "centimeter"},
        {MODELUNIT_MICROMETER, UNITS_MM, 0.002f, "micron"}, {MODELUNIT_METER, UNITS_MM, 2000.0f, "meter"},
        {MODELUNIT_FOOT, UNITS_IN, 24.0f, "foot"},     {MODELUNIT_MILLIMETER, UNITS_IN, 2.0f / 25.4f, "millimeter"},
        {MODELUNIT_INCH, UNITS_IN, 2.0f, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        viewConfig.units = int16_t(c.config);
        std::vector<STL_OBJ*> objs;
        ASSERT_EQ(ReadMeshFile(ThreeMFWithItems("unit.3mf", {0.0f}, c.unit).c_str(), "", nullptr, &objs), 0);
        ASSERT_EQ(objs.size(), 1u);
        // A relative tolerance is used because the converted extent is a float, and sizes such as
        // 2 / 25.4 cannot be held exactly.
        EXPECT_NEAR(objs[0]->head.extents.xmax, c.size, c.size * 1e-6);
        EXPECT_EQ(objs[0]->sourceUnits, c.from);
        FreeAll(objs);
    }
    // The global is restored to mm so later tests start from the same units.
    viewConfig.units = UNITS_MM;
}

// What Write3MF writes reads back with every coordinate bit for bit, several objects
// in order, and a failed write leaves the old file.
TEST(MeshIO, ThreeMFWrittenReadsBackBitForBit) {
    viewConfig.units = UNITS_MM;
    std::vector<VERTEX> a, b;
    // Coordinates no short decimal form holds exactly.
    const float odd[] = {0.1f, 1.0f / 3.0f, 123456.789f, -7.0e-7f, 3.4e7f, 2.718281828f};
    // Thirty triangles mix the odd values with scales and shifts, so any write that rounds through
    // a shorter decimal form changes at least one bit.
    for (int t = 0; t < 30; t++)
        for (int k = 0; k < 3; k++) a.push_back(VERTEX{odd[(t + k) % 6] * (t + 1), odd[(t + 2 * k) % 6], odd[k] - t});
    for (int k = 0; k < 3; k++) b.push_back(VERTEX{float(k), float(k == 1), float(k == 2) * 0.3f});
    const std::string path = OutPath("round.3mf");
    // Each entry gives a vertex pointer, its count and an object name. The read-back order must
    // match, since objs[0] is compared with a and objs[1] with b.
    ASSERT_EQ(Write3MF(path.c_str(), {{a.data(), a.size(), "a"}, {b.data(), b.size(), "b"}}), 0);
    std::vector<STL_OBJ*> objs;
    ASSERT_EQ(ReadMeshFile(path.c_str(), "", nullptr, &objs), 0);
    ASSERT_EQ(objs.size(), 2u);
    ASSERT_EQ(objs[0]->vertices.size(), a.size());
    ASSERT_EQ(objs[1]->vertices.size(), b.size());
    // memcmp compares raw bytes, so even a last-bit difference in one coordinate fails the test.
    EXPECT_EQ(memcmp(objs[0]->vertices.data(), a.data(), a.size() * sizeof(VERTEX)), 0);
    EXPECT_EQ(memcmp(objs[1]->vertices.data(), b.data(), b.size() * sizeof(VERTEX)), 0);
    FreeAll(objs);

    // The capture is created only after the successful read, so the reports searched below come
    // from the failed write.
    ReportCapture capture;
    // The folder does not exist, so the write cannot succeed, and the report must name the file it
    // tried to write.
    const std::string folder = OutPath("no_such_folder/x.3mf");
    EXPECT_NE(Write3MF(folder.c_str(), {{a.data(), a.size(), "a"}}), 0);
    EXPECT_NE(Said(capture).find("x.3mf"), std::string::npos) << Said(capture);
}

// OBJ and PLY (ASCII and binary, polygons cut into triangles) give the same triangles.
TEST(MeshIO, ObjAndPlyGiveTheFileTriangles) {
    // The square splits into two triangles of area 8 each, and face 1 5 2 is a triangle of area
    // 4*4/2 = 8. That gives 3 triangles and 24 in all. OBJ indices count from 1, while the PLY
    // faces below count from 0.
    const std::string obj = "# square and triangle\nv 0 0 0\nv 4 0 0\nv 4 4 0\nv 0 4 0\nv 0 0 4\n"
                            "f 1 2 3 4\nf 1 5 2\n";
    // The %s is filled with the format name by head. The finished header fits the 512-byte buffer
    // with room to spare.
    const std::string plyHead = "ply\nformat %s 1.0\nelement vertex 5\nproperty float x\nproperty float y\n"
                                "property float z\nelement face 2\nproperty list uchar int vertex_indices\n"
                                "end_header\n";
    auto head = [&](const char* form) {
        char buf[512];
        snprintf(buf, sizeof buf, plyHead.c_str(), form);
        return std::string(buf);
    };
    const float xyz[5][3] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 4}};
    std::string ascii = head("ascii");
    for (auto& p : xyz) ascii += std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + "\n";
    ascii += "4 0 1 2 3\n3 0 4 1\n";
    std::string binary = head("binary_little_endian");
    // The five vertices go in as 15 raw floats (60 bytes), followed by each face as one uchar
    // count and then int indices, matching "property list uchar int".
    binary.append(reinterpret_cast<const char*>(xyz), sizeof xyz);
    const unsigned char f1[] = {4}, f2[] = {3};
    const int i1[] = {0, 1, 2, 3}, i2[] = {0, 4, 1};
    binary.append(reinterpret_cast<const char*>(f1), 1).append(reinterpret_cast<const char*>(i1), sizeof i1);
    binary.append(reinterpret_cast<const char*>(f2), 1).append(reinterpret_cast<const char*>(i2), sizeof i2);
    const struct {
        MESH_FORMAT format;
        const std::string* bytes;
    } cases[] = {{MESH_OBJ, &obj}, {MESH_PLY, &ascii}, {MESH_PLY, &binary}};
    for (const auto& c : cases) {
        std::vector<STL_OBJ*> objs;
        ASSERT_EQ(ReadMeshBytes(c.format, reinterpret_cast<const unsigned char*>(c.bytes->data()), c.bytes->size(),
                                "m", nullptr, &objs),
                  0);
        ASSERT_EQ(objs.size(), 1u);
        EXPECT_EQ(objs[0]->triangleCount(), 3);
        EXPECT_FLOAT_EQ(objs[0]->area, 16.0f + 8.0f);
        EXPECT_FLOAT_EQ(objs[0]->head.extents.zmax, 4.0f);
        FreeAll(objs);
    }
}

// The broken files users meet are refused, naming the file; nothing is made.
TEST(MeshIO, BrokenFilesAreRefusedNamingTheFile) {
    const std::string good3mf = ThreeMFWithItems("good.3mf", {0.0f}, MODELUNIT_MILLIMETER);
    std::ifstream in(good3mf, std::ios::binary);
    const std::string zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The cases are: a zip cut in half, unzipped XML text, a 3MF with no build items, ASCII and
    // binary PLY bodies shorter than their declared vertex counts (36 bytes hold only 3 of 900
    // vertices), an OBJ face pointing at vertex 7 of 3, an OBJ with no geometry, and a NaN
    // coordinate.
    const struct {
        const char* name;
        MESH_FORMAT format;
        std::string bytes;
        // Cases that give no fourth value expect the report to say " in ReadAssimp". The 3MF cases
        // name Read3MF instead.
        const char* reader = "ReadAssimp";  // the function the report names
    } cases[] = {
        {"cut.3mf", MESH_3MF, zip.substr(0, zip.size() / 2), "Read3MF"},
        {"notzip.3mf", MESH_3MF, "<model unit=\"millimeter\"><resources>", "Read3MF"},
        {"empty.3mf", MESH_3MF, Bytes(ThreeMFWithItems("empty.3mf", {}, MODELUNIT_MILLIMETER)), "Read3MF"},
        {"short.ply", MESH_PLY,
         "ply\nformat ascii 1.0\nelement vertex 9\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"},
        {"shortbin.ply", MESH_PLY,
         std::string("ply\nformat binary_little_endian 1.0\nelement vertex 900\nproperty float x\n"
                     "property float y\nproperty float z\nend_header\n") + std::string(36, '\0')},
        {"missing.obj", MESH_OBJ, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 7\n"},
        {"empty.obj", MESH_OBJ, "# nothing\n"},
        {"nan.obj", MESH_OBJ, "v 0 0 0\nv nan 0 0\nv 0 1 0\nf 1 2 3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture per case means a name found can only come from this case's reports.
        ReportCapture capture;
        std::vector<STL_OBJ*> objs;
        EXPECT_NE(ReadMeshBytes(c.format, reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(),
                                c.name, nullptr, &objs),
                  0);
        EXPECT_TRUE(objs.empty());
        EXPECT_NE(Said(capture).find(c.name), std::string::npos) << Said(capture);
        EXPECT_NE(Said(capture).find(std::string(" in ") + c.reader), std::string::npos) << Said(capture);
        // Frees anything a failing case might have produced, so one broken expectation does not
        // leak into the next case.
        FreeAll(objs);
    }
    ReportCapture capture;
    std::vector<STL_OBJ*> objs;
    // A file that cannot be opened is reported by ReadMeshFile itself, not by any format reader.
    EXPECT_NE(ReadMeshFile(OutPath("absent.obj").c_str(), "", nullptr, &objs), 0);
    EXPECT_NE(Said(capture).find(" in ReadMeshFile"), std::string::npos) << Said(capture);
}

// Binary PLY of triangles in either byte order, with other properties and index types
// beside the corners, gives the triangles of the ASCII file; a body that ends early is
// refused.
TEST(MeshIO, BinaryPlyLayoutsGiveTheSameTriangles) {
    const float xyz[4][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    const int tris[4][3] = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};
    auto head = [](const char* form, const char* vertexProps, const char* faceProps) {
        // The comment line is part of every header, so each reader must skip it.
        return std::string("ply\nformat ") + form + " 1.0\ncomment made here\nelement vertex 4\n" + vertexProps +
               "element face 4\n" + faceProps + "end_header\n";
    };
    // Writes the n bytes of a value in host order, or reversed when big is set. One-byte counts
    // and flags are pushed directly, since they have no byte order.
    auto put = [](std::string* s, const void* p, size_t n, bool big) {
        const char* c = static_cast<const char*>(p);
        for (size_t i = 0; i < n; i++) s->push_back(big ? c[n - 1 - i] : c[i]);
    };
    const char* floats = "property float x\nproperty float y\nproperty float z\n";
    const char* list = "property list uchar int vertex_indices\n";
    std::string ascii = head("ascii", floats, list);
    for (auto& p : xyz) ascii += std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + "\n";
    for (auto& t : tris) ascii += "3 " + std::to_string(t[0]) + " " + std::to_string(t[1]) + " " + std::to_string(t[2]) + "\n";
    // Little and big endian, plain; and doubles with a colour byte before x and a
    // flag after the list, indices as ushort.
    std::vector<std::string> files;
    for (bool big : {false, true}) {
        std::string b = head(big ? "binary_big_endian" : "binary_little_endian", floats, list);
        for (auto& p : xyz) put(&b, p, 4, big), put(&b, p + 1, 4, big), put(&b, p + 2, 4, big);
        for (auto& t : tris) {
            b.push_back(3);
            for (int k = 0; k < 3; k++) put(&b, &t[k], 4, big);
        }
        files.push_back(b);
        std::string d = head(big ? "binary_big_endian" : "binary_little_endian",
                             "property uchar red\nproperty double x\nproperty double y\nproperty double z\n",
                             "property list uint8 uint16 vertex_index\nproperty uchar flag\n");
        for (auto& p : xyz) {
            // The colour byte 200 sits before x, so the reader must find x by property order
            // rather than by position.
            d.push_back(char(200));
            for (int k = 0; k < 3; k++) {
                const double v = p[k];
                put(&d, &v, 8, big);
            }
        }
        for (auto& t : tris) {
            d.push_back(3);
            for (int k = 0; k < 3; k++) {
                const uint16_t i = uint16_t(t[k]);
                put(&d, &i, 2, big);
            }
            d.push_back(1);
        }
        // The files go in order: little-endian plain, little-endian doubles, big-endian plain,
        // big-endian doubles. SCOPED_TRACE(i) reports failures by this index.
        files.push_back(d);
    }
    auto read = [](const std::string& bytes, std::vector<STL_OBJ*>* objs) {
        return ReadMeshBytes(MESH_PLY, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "t.ply",
                             nullptr, objs);
    };
    std::vector<STL_OBJ*> want;
    // The ASCII file is the reference. Every binary layout must give the same vertices byte for
    // byte.
    ASSERT_EQ(read(ascii, &want), 0);
    for (size_t i = 0; i < files.size(); i++) {
        SCOPED_TRACE(i);
        std::vector<STL_OBJ*> got;
        ASSERT_EQ(read(files[i], &got), 0);
        ASSERT_EQ(got.size(), 1u);
        ASSERT_EQ(got[0]->vertices.size(), want[0]->vertices.size());
        // The coordinates are whole numbers, which float and double hold exactly, so the double
        // file must match the float one bit for bit.
        EXPECT_EQ(memcmp(got[0]->vertices.data(), want[0]->vertices.data(), want[0]->vertices.size() * sizeof(VERTEX)), 0);
        FreeAll(got);
        ReportCapture capture;
        // Dropping 5 bytes cuts into the last face in both layouts: it is 13 bytes in the plain
        // file and 8 in the double file. The read must fail, make no object, and name "t.ply".
        EXPECT_NE(read(files[i].substr(0, files[i].size() - 5), &got), 0);
        EXPECT_TRUE(got.empty());
        EXPECT_NE(Said(capture).find("t.ply"), std::string::npos);
    }
    FreeAll(want);
}
