// File > Save of objects read from 3MF and OBJ files: binary STL under names of their
// own, the file read and any STL file beside it left as they were.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/load.h"
#include "document/save.h"
#include "document/xform.h"
#include "formats/meshio.h"
#include "formats/stlobj.h"
#include "formats/tests/cube.h"

namespace {
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
}  // namespace

TEST(MeshSave, ObjectsOfA3mfOrObjSaveAsStlFilesOfTheirOwn) {
    const std::string dir = std::string(KELMO_TEST_OUT_DIR) + "/meshsave";
    mkdir(dir.c_str(), 0755);
    for (const char* f : {"two.stl", "two_1.stl", "two_2.stl", "two_3.stl", "solo.stl"}) unlink((dir + "/" + f).c_str());
    // Two build items in one 3MF, and an STL file of the same name already there.
    STL_OBJ* cube = NewClosedCube(2);
    std::vector<VERTEX> moved(cube->vertices);
    for (VERTEX& v : moved) v.x += 5;
    ASSERT_EQ(Write3MF((dir + "/two.3mf").c_str(), {MESH_PART{cube->vertices.data(), cube->vertices.size(), "a"},
                                                    MESH_PART{moved.data(), moved.size(), "b"}}),
              0);
    FreeSTLObj(cube);
    Put(dir + "/two.stl", "not to be written over");
    Put(dir + "/solo.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n");
    const std::string threeMf = Bytes(dir + "/two.3mf"), obj = Bytes(dir + "/solo.obj");

    DOCUMENT* doc = DocNew();
    ASSERT_NE(doc, nullptr);
    DOC_LOAD_OPTIONS options{};
    options.mode = FK_VIEWER;
    ASSERT_EQ(DocLoadFiles(doc, {dir + "/two.3mf", dir + "/solo.obj"}, options).added, 3);
    DocSelect(doc, nullptr);
    DocSetTransformValue(doc, XF_TRANSLATE, 2, 1);  // the scene moved: every object pending
    std::vector<OBJ_HEADER*> notSaved;
    ASSERT_EQ(DocSave(doc, &notSaved), BAKE_DONE);
    EXPECT_TRUE(notSaved.empty());

    std::vector<std::string> written;
    for (int i = 0; i < doc->objectCount; i++) {
        written.push_back(ObjectFilePath(doc->objects[i]));
        EXPECT_FALSE(doc->objects[i]->flags & OBJF_MODIFIED);
    }
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0], dir + "/two_1.stl");
    EXPECT_EQ(written[1], dir + "/two_2.stl");
    EXPECT_EQ(written[2], dir + "/solo.stl");  // its own name when nothing holds it
    const size_t sizes[] = {84 + 12 * 50, 84 + 12 * 50, 84 + 4 * 50};
    for (size_t i = 0; i < 3; i++) {
        struct stat st;
        ASSERT_EQ(stat(written[i].c_str(), &st), 0) << written[i];
        EXPECT_EQ(size_t(st.st_size), sizes[i]) << written[i];
    }
    EXPECT_EQ(Bytes(dir + "/two.stl"), "not to be written over");
    EXPECT_EQ(Bytes(dir + "/two.3mf"), threeMf);
    EXPECT_EQ(Bytes(dir + "/solo.obj"), obj);

    // A later Save goes to the file the object now holds.
    DocSetTransformValue(doc, XF_TRANSLATE, 2, 2);
    ASSERT_EQ(DocSave(doc, &notSaved), BAKE_DONE);
    EXPECT_EQ(ObjectFilePath(doc->objects[0]), written[0]);
    EXPECT_NE(access((dir + "/two_3.stl").c_str(), F_OK), 0);
    DocFree(doc);
}
