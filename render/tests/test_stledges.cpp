// Outlines from the edge buffers against each triangle's own outline: the same view
// drawn both ways must give the same pixels.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

#include "render/drawview.h"
#include "render/stledges.h"
#include "render/tests/render_fixture.h"
#include "render/trackball.h"

namespace {

// A bumpy open sheet of (n x n) quads, two triangles each, tilted so that its edges run
// in every direction on the screen; its rim edges are used once.
STL_OBJ* NewSheet(int n) {
    STL_OBJ* o = NewSTLObj();
    auto at = [n](int i, int j) {
        float x = float(i) / float(n) * 10.0f, y = float(j) / float(n) * 10.0f;
        float z = 1.5f * std::sin(x * 0.9f) * std::cos(y * 0.7f);
        return VERTEX{x + 0.3f * y, y - 0.2f * x, z};
    };
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            VERTEX a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            o->vertices.insert(o->vertices.end(), {a, b, c, a, c, d});
            o->normals.insert(o->normals.end(), {{0, 0, 1}, {0, 0, 1}});
            o->marks.insert(o->marks.end(), {0, 0});
        }
    FinishObject(o, 0);
    return o;
}

class EdgeOutlines : public RenderWindow {
protected:
    std::vector<uint32_t> Frame() {
        Clear();
        DrawView(nullptr, vd, nullptr, VIEW_DRAW_DISPLAY);
        gfx_finish();
        std::vector<uint32_t> px(size_t(kWin) * kWin);
        gfx_lrectread(0, 0, kWin - 1, kWin - 1, px.data());
        for (uint32_t& p : px) p &= 0xFFFFFF;
        return px;
    }
    // Waits (up to a deadline of seconds) until the object's edge buffers are current.
    bool WaitReady(STL_OBJ* o, int step) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            if (STLOutlineEdgesState(o, step, 1) == STL_EDGES_READY) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

TEST_F(EdgeOutlines, SamePixelsAsEachTrianglesOutline) {
    struct Case {
        const char* name;
        int projection;  // 0 perspective, 1 orthographic
        float q[4];      // trackball rotation
        int step;
        bool marks;      // a few removed, blanked and selected triangles
    } cases[] = {
        {"orthographic", 1, {0.25f, -0.15f, 0.1f, 0.95f}, 1, false},
        {"perspective", 0, {0.25f, -0.15f, 0.1f, 0.95f}, 1, false},
        {"perspective, steep", 0, {-0.6f, 0.3f, 0.5f, 0.55f}, 1, false},
        {"step 3", 1, {0.1f, 0.4f, -0.2f, 0.9f}, 3, false},
        {"marked", 0, {0.25f, -0.15f, 0.1f, 0.95f}, 1, true},
        {"marked, step 2", 1, {-0.6f, 0.3f, 0.5f, 0.55f}, 2, true},
    };
    STL_OBJ* o = NewSheet(14);
    Add(o);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float* q = c.q;
        const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (int k = 0; k < 4; k++) vd->rotationQuat[k] = q[k] / len;
        build_rotmatrix(vd->rotationMatrix, vd->rotationQuat);
        std::fill(o->marks.begin(), o->marks.end(), 0);
        o->selectedCount = 0;
        if (c.marks) {
            for (size_t t = 5; t < o->marks.size(); t += 17) o->marks[t] = MARK_REMOVED;
            for (size_t t = 9; t < o->marks.size(); t += 23) o->marks[t] = MARK_BLANKED;
            for (size_t t = 2; t < o->marks.size(); t += 31, o->selectedCount++) o->marks[t] = MARK_SELECTED;
        }
        vd->projection = int16_t(c.projection);
        vd->displayFlags = DF_VECTORS | (c.step > 1 ? DF_STEP : 0);
        vd->triangleStep = int16_t(c.step);
        ForgetSTLOutlineEdges(o);
        ASSERT_NE(STLOutlineEdgesState(o, c.step, 0), STL_EDGES_READY);
        const std::vector<uint32_t> perTriangle = Frame();  // the buffers are not there yet
        ASSERT_TRUE(WaitReady(o, c.step));
        const std::vector<uint32_t> fromEdges = Frame();
        EXPECT_EQ(STLOutlineEdgesState(o, c.step, 0), STL_EDGES_READY);
        int lit = 0, differ = 0;
        std::string first;
        for (size_t i = 0; i < perTriangle.size(); i++) {
            lit += perTriangle[i] != 0;
            if (perTriangle[i] == fromEdges[i]) continue;
            if (differ++ < 5) {
                char b[80];
                snprintf(b, sizeof b, " (%d,%d) %06x/%06x", int(i % kWin), int(i / kWin),
                         perTriangle[i], fromEdges[i]);
                first += b;
            }
        }
        EXPECT_GT(lit, 2000);
        EXPECT_EQ(differ, 0) << "per triangle / edges:" << first;
    }
    // A change of a mark leaves the buffers behind until the new join is done.
    o->marks[0] = MARK_BLANKED;
    EXPECT_EQ(STLOutlineEdgesState(o, 1, 0), STL_EDGES_BUILDING);
    EXPECT_TRUE(WaitReady(o, 1));
}

// Edges joined ahead on the thread that read the object serve its first outline draw
// (a mesh this small would otherwise start a background join and be drawn per
// triangle), with the per-triangle picture; joined for a state the object has left
// since, they are not used.
TEST_F(EdgeOutlines, EdgesJoinedAheadOnAnotherThreadServeTheFirstDraw) {
    vd->displayFlags = DF_VECTORS;
    STL_OBJ* ahead = NewSheet(14);
    STL_OBJ* changed = NewSheet(12);
    std::thread([&] {
        PrepareSTLOutlineEdges(ahead);
        PrepareSTLOutlineEdges(changed);
    }).join();
    Add(ahead);
    EXPECT_EQ(STLOutlineEdgesState(ahead, 1, 1), STL_EDGES_READY);
    const std::vector<uint32_t> fromEdges = Frame();
    ForgetSTLOutlineEdges(ahead);
    const std::vector<uint32_t> perTriangle = Frame();
    EXPECT_EQ(std::count_if(perTriangle.begin(), perTriangle.end(), [](uint32_t p) { return p != 0; }) > 2000, true);
    EXPECT_TRUE(fromEdges == perTriangle);

    changed->marks[3] = MARK_REMOVED;
    EXPECT_EQ(STLOutlineEdgesState(changed, 1, 1), STL_EDGES_BUILDING);
    EXPECT_TRUE(WaitReady(changed, 1));
    FreeSTLObj(changed);
}

}  // namespace
