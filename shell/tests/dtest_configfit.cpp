// The configuration dialog's fit of the selection against the vats, under a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/machine.h"
#include "formats/scene.h"
#include "mesh/vatfit.h"
#include "operations/dlgview.h"
#include "operations/tests/dlgfixture.h"
#include "shell/viewdlgs.h"
#include "shell/dialogtable.h"
#include "toolkit/itemdefs.h"
#include "toolkit/window.h"

namespace {

// A view dialog display with the configuration dialog opened on demand; dlg and cd stay null until
// Open runs, so FitText must only be called after it.
class ConfigFit : public ViewDialogDisplay {
protected:
    // Makes the configuration dialog at 700, 100 and registers it as the view's VDLG_CONFIG dialog
    // through Show; cd is the dialog's own state, read back from its userData.
    void Open() {
        dlg = MakeConfigDlg(view, 700, 100);
        Show(view, VDLG_CONFIG, dlg);
        cd = static_cast<CONFIG_DLG*>(dlg->userData);
    }
    // The fit lines joined again with single spaces.
    std::string FitText() {
        std::string s;
        for (WINDOW* line : cd->fit) {
            const std::string t = TextOf(line);
            // Blank fit lines are skipped, so unused lines add no spaces and an empty view yields
            // an empty string.
            if (t.empty()) continue;
            s += (s.empty() ? "" : " ") + t;
        }
        return s;
    }
    // Builds the expected text from the same vat-fit functions against the current viewConfig, so
    // machine and units chosen in earlier steps carry over; the units hint is joined with one
    // space only when it is not empty.
    static std::string Expected(const EXTENTS& e) {
        const VATFIT f = ComputeVatFit(e, viewConfig);
        const std::string hint = UnitsHintText(f);
        return VatFitText(f) + (hint.empty() ? "" : " " + hint);
    }
    WINDOW* dlg = nullptr;
    CONFIG_DLG* cd = nullptr;
};

TEST_F(ConfigFit, ShowsTheCurrentObjectOrAllAndFollowsMachineAndUnits) {
    // The view starts empty under KB and inches; both the dialog's name line and its fit lines
    // must then be empty.
    SetViewConfig(MACHINE_KB, UNITS_IN);
    Open();
    EXPECT_EQ(TextOf(cd->fitName), "") << "an empty view has nothing to fit";
    EXPECT_EQ(FitText(), "");

    STL_OBJ* big = NewCube(12.0f);  // over the KB vat's 10.25 in
    STL_OBJ* small = NewCube(1.5f);  // under 2 mm: read as inches once the units are mm
    SetObjectName(&small->head, "small.stl");
    PutInView(vd, &big->head);
    PutInView(vd, &small->head);
    // Far outside every vat in slice units; neither it nor All may say so.
    OBJ_HEADER* sli = NewSliced(OBJ_SLI, 5, EXTENTS{0, 50000, 0, 50000, 0, 50000});
    PutInView(vd, sli);

    // Each step sets the current object (null means All) and may first pick a machine or units in
    // the dialog's menus; those choices persist, so every step after "another machine" is measured
    // against KE and the last one in millimetres.
    struct Step {
        const char* what;
        OBJ_HEADER* current;
        const char* machine;  // chosen in the dialog first, or null
        const char* units;    // likewise
        const char* name;
        const char* starts;   // how the fit text begins
    };
    const Step steps[] = {
        {"too big for KB", &big->head, nullptr, nullptr, "Fit of cube.stl:", "Does not fit KB"},
        {"the small one fits", &small->head, nullptr, nullptr, "Fit of small.stl:", "Fits: KB"},
        {"All: the view's bounds", nullptr, nullptr, nullptr, "Fit of All:", "Does not fit KB"},
        {"another machine", nullptr, "KE", nullptr, "Fit of All:", "Fits: KE"},
        {"slice units are not measured", sli, nullptr, nullptr, "Fit of part.sli:", "Fits: not checked"},
        {"nor counted under All", nullptr, nullptr, nullptr, "Fit of All:", "Fits: KE"},
        {"millimetres: a tiny part", &small->head, nullptr, "mm", "Fit of small.stl:", "Fits: KE"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        vd->current = s.current;
        if (s.machine) ChooseMenuItem(cd->machine, s.machine);
        if (s.units) ChooseMenuItem(cd->units, s.units);
        UpdateViewDialogs(view);  // what a selection change does
        EXPECT_EQ(TextOf(cd->fitName), s.name);
        // The All bounds come from MeasurableExtents over every object in the view; the slice
        // object is not counted, which is why All still fits KE after it is added.
        EXTENTS measured;
        MeasurableExtents(vd->objects, vd->objectCount, &measured);
        // An object whose kind the vat fit does not apply to gets a fixed text; any other
        // selection is compared with the fit of its own extents, or of the measured bounds for
        // All.
        const std::string want = s.current && !VatFitApplies(s.current->kind)
                                     ? "Fits: not checked (slice units)"
                                     : Expected(s.current ? s.current->extents : measured);
        EXPECT_EQ(FitText(), want);
        // rfind(starts, 0) == 0 is a prefix test: it pins the wording's start independently of
        // Expected.
        EXPECT_EQ(FitText().rfind(s.starts, 0), 0u) << FitText();
    }
    // Only the last step, the 1.5 cube read in millimetres, is small enough for the hint, and the
    // check runs after the loop on that step's text.
    EXPECT_NE(FitText().find("looks like inches"), std::string::npos) << "the units hint follows the fit";
}

TEST_F(ConfigFit, WrappingKeepsLinesWithinTheWidthAndMarksACut) {
    // Lines are measured in the dialog's check-box font against a width of 150 pixels.
    const int font = IDEF(ID_CBFont);
    const int width = 150;
    const std::string longText = "Does not fit KB: too big by X 1.7500 in Y 1.7500 in Z 1.7500 in; fits KC";
    // A line count of 0 means the count is not checked; "long" is only required to need more than
    // two lines.
    const struct {
        const char* what;
        std::string text;
        int maxLines;
        size_t lines;
        bool cut;
    } cases[] = {
        {"short", "Fits: KB", 4, 1, false},
        {"empty", "", 4, 0, false},
        {"long", longText, 7, 0, false},  // as many as it takes
        {"cut", longText, 2, 2, true},
        {"a word wider than the line", "Supercalifragilisticexpialidocious-and-more-still fits", 4, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> lines = WrapDesignText(c.text, font, width, c.maxLines);
        if (c.lines) {
            EXPECT_EQ(lines.size(), c.lines);
        }
        EXPECT_LE(int(lines.size()), c.maxLines);
        std::string joined;
        for (size_t i = 0; i < lines.size(); i++) {
            joined += (i ? " " : "") + lines[i];
            // A line with no space is a single word that cannot be broken, and the last line of a
            // cut case carries the " ..." mark; both may exceed the width, so only other lines are
            // measured.
            const bool longWord = lines[i].find(' ') == std::string::npos;
            if (!longWord && !(c.cut && i + 1 == lines.size())) {
                EXPECT_LE(DesignTextWidth(lines[i].c_str(), font), width);
            }
        }
        if (c.cut) {
            EXPECT_EQ(joined.substr(joined.size() - 4), " ...");
        } else {
            EXPECT_EQ(joined, c.text);
            // "long" needing more than two lines guarantees that the "cut" case, limited to two,
            // really has to cut.
            if (std::string(c.what) == "long") {
                EXPECT_GT(lines.size(), 2u);
            }
        }
    }
}

}  // namespace
