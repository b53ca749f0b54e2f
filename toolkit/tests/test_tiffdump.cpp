// Screen dumps through the print-screen key: the dialog, the outline, the file, and what
// real TIFF readers (tiffinfo, tiffdump, ImageMagick's convert) make of it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "formats/tiff.h"
#include "platform/gfx.h"
#include "toolkit/button.h"
#include "toolkit/colors.h"
#include "toolkit/events.h"
#include "toolkit/focus.h"
#include "toolkit/notice.h"
#include "toolkit/textdisplay.h"
#include "toolkit/textedit.h"
#include "toolkit/tiffdump.h"
#include "toolkit/timers.h"
#include "toolkit/tkerrdlg.h"
#include "toolkit/tests/widgets/widgetfixture.h"

namespace {

// Runs a program (no shell) and returns its standard output; status in *status.
std::string RunProgram(const std::vector<std::string>& args, int* status) {
    int fd[2];
    if (pipe(fd) != 0) return "";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fd[1], 1);
        dup2(fd[1], 2);
        close(fd[0]);
        close(fd[1]);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fd[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(fd[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

std::vector<unsigned char> ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

WINDOW* FindButton(WINDOW* w, const char* label) {
    for (WINDOW* c = w ? w->child : nullptr; c; c = c->next) {
        if (TK_BUTTON* b = ButtonOf(c))
            if (strcmp(b->text, label) == 0 && TK_IsShown(c)) return c;
        if (WINDOW* f = FindButton(c, label)) return f;
    }
    return nullptr;
}

WINDOW* FindTitled(const char* title) {
    for (WINDOW* c = rootWindow ? rootWindow->child : nullptr; c; c = c->next)
        if (c->title && strcmp(c->title->text, title) == 0) return c;
    return nullptr;
}

// Clicks the button labelled answer as soon as it shows (from inside a nested dialog loop).
const char* pendingAnswer = nullptr;
int AnswerTimer(int, WINDOW*, void*) {
    if (!pendingAnswer) return 0;
    if (WINDOW* b = FindButton(rootWindow, pendingAnswer)) {
        pendingAnswer = nullptr;
        const int x = b->inner.x + b->inner.w / 2, y = b->inner.y + b->inner.h / 2;
        gfx_postmouse(GFX_LEFTMOUSE, 1, x, y);
        gfx_postmouse(GFX_LEFTMOUSE, 0, x, y);
    }
    return 0;
}

class TiffDump : public WidgetDisplay {
protected:
    void SetUp() override {
        WidgetDisplay::SetUp();
        if (HasFatalFailure()) return;
        dir = std::string(KELMO_TEST_OUT_DIR) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        mkdir(dir.c_str(), 0755);
        remove((dir + "/windmp.tif").c_str());
        ASSERT_TRUE(getcwd(oldDir, sizeof oldDir));
        ASSERT_EQ(chdir(dir.c_str()), 0);
        EnablePrintScreen();
        InstallTiffDump();
    }
    void TearDown() override {
        if (oldDir[0] && chdir(oldDir) != 0) perror(oldDir);
        WidgetDisplay::TearDown();
    }
    // A window with coloured patches that take every branch of the grey rule.
    WINDOW* Target() {
        WINDOW* win = Dialog(200, 150, 100, 21);
        win->bgColor = 0x000000;
        static const uint32_t colours[] = {0x0000FF, 0x00FF00, 0x402010, 0xFFFFFF, 0x030201, 0x00C8FF};
        int x = 2;
        for (uint32_t c : colours) {
            WINDOW* patch = MakeWindow(x, 2, 14, 12, WF_NOTITLE | WF_NOBORDER, nullptr, 0, nullptr, nullptr);
            patch->bgColor = c;
            AddSubWindow(win, patch);
            x += 15;
        }
        MapWindow(win);
        Pump();
        return win;
    }
    std::vector<uint32_t> Screen(const WINDOW* w) {
        std::vector<uint32_t> px(size_t(w->frame.w + 1) * size_t(w->frame.h + 1));
        gfx_finish();
        gfx_lrectread(w->frame.x, w->frame.y, w->frame.x + w->frame.w, w->frame.y + w->frame.h, px.data());
        for (uint32_t& p : px) p &= 0xFFFFFF;
        return px;
    }
    // A point of win's own interior, below the patches (the key saves the deepest
    // window under the pointer).
    static int BX(const WINDOW* w) { return w->inner.x + 5; }
    static int BY(const WINDOW* w) { return w->inner.y + w->inner.h - 2; }
    void PrintScreenAt(int x, int y) {
        Move(x, y);
        PressKey(GFX_PRINTSCREENKEY);
    }
    std::string dir;
    char oldDir[4096] = "";
};

TEST_F(TiffDump, SaveWritesTheWindowAsReadersSeeIt) {
    WINDOW* win = Target();
    const std::vector<uint32_t> before = Screen(win);
    PrintScreenAt(BX(win), BY(win));
    WINDOW* dlg = FindTitled("Print tiff file");
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(TiffDumpBusy());
    EXPECT_EQ(WM_EventFocus(), dlg);
    EXPECT_EQ(dlg->frame.w, TIFF_DLG_W);
    EXPECT_EQ(dlg->frame.h, TIFF_DLG_H);
    // Every control lies wholly inside the dialog's interior, and one line names the
    // folder the file goes to.
    bool folderShown = false;
    for (WINDOW* c = dlg->child; c; c = c->next) {
        EXPECT_GE(c->frame.y, dlg->inner.y);
        EXPECT_LE(c->frame.y + c->frame.h, dlg->inner.y + dlg->inner.h) << "control cut off at the bottom";
        if (c->eventFunc == TextDspEventFunc) {
            char text[128] = "";
            TD_GetText(c, text, sizeof text);
            folderShown |= std::string(text).rfind("in ", 0) == 0;
        }
    }
    EXPECT_TRUE(folderShown);
    TIFF_DLG* rec = static_cast<TIFF_DLG*>(dlg->userData);
    char name[32];
    GetEditText(rec->edit, name, sizeof name);
    EXPECT_STREQ(name, "windmp");
    EXPECT_EQ(WM_KBFocus(), rec->edit);
    // The outline marks the window, one pixel inside its frame.
    EXPECT_EQ(Pixel(win->frame.x + 1, win->frame.y + 5), SYSCLR[3] & 0xFFFFFF);

    WINDOW* save = FindButton(dlg, "Save");
    ASSERT_NE(save, nullptr);
    Click(CX(save), CY(save));
    EXPECT_FALSE(TiffDumpBusy());
    EXPECT_EQ(FindTitled("Print tiff file"), nullptr);
    EXPECT_EQ(Screen(win), before) << "outline or dialog left on the window";
    ASSERT_TRUE(Exists("windmp.tif"));
    EXPECT_TRUE(capture->Codes().empty());
    // The user is told what was written where.
    EXPECT_EQ(std::string(TK_LastNotice()), "Screen dump written to " + TiffDumpFolder() + "/windmp.tif");
    EXPECT_NE(TK_NoticeWindow(), nullptr);

    // A 100 x 21 frame gives 101 x 22 pixels in three strips of 8, 8 and 6 rows.
    int st = 0;
    const std::string info = RunProgram({"tiffinfo", "windmp.tif"}, &st);
    EXPECT_EQ(st, 0) << info;
    EXPECT_NE(info.find("Image Width: 101 Image Length: 22"), std::string::npos) << info;
    EXPECT_NE(info.find("min-is-white"), std::string::npos) << info;
    EXPECT_NE(info.find("Rows/Strip: 8"), std::string::npos) << info;
    EXPECT_EQ(info.find("rror"), std::string::npos) << info;
    const std::string dump = RunProgram({"tiffdump", "windmp.tif"}, &st);
    EXPECT_EQ(st, 0) << dump;
    EXPECT_NE(dump.find("Magic: 0x4d4d <big-endian>"), std::string::npos) << dump;
    EXPECT_NE(dump.find("StripOffsets (273) LONG (4) 3<8 816 1624>"), std::string::npos) << dump;
    EXPECT_NE(dump.find("StripByteCounts (279) LONG (4) 3<808 808 606>"), std::string::npos) << dump;

    // ImageMagick shows photometric 0 as white-is-zero: its grey is 255 - the stored
    // grey, which is the screen's colour through the grey rule.
    RunProgram({"convert", "windmp.tif", "windmp.png"}, &st);
    ASSERT_EQ(st, 0);
    RunProgram({"convert", "windmp.png", "-depth", "8", "gray:windmp.raw"}, &st);
    ASSERT_EQ(st, 0);
    const std::vector<unsigned char> shown = ReadAll("windmp.raw");
    ASSERT_EQ(shown.size(), before.size());
    int wrong = 0;
    for (size_t i = 0; i < before.size(); i++) {
        const uint32_t p = before[i];
        const unsigned char grey = GreyOfRGB(p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF);
        if (shown[i] != 255 - grey && wrong++ < 5)
            ADD_FAILURE() << "pixel " << i % 101 << "," << i / 101 << ": screen 0x" << std::hex << p << std::dec
                          << " grey " << int(grey) << ", reader shows " << int(shown[i]);
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(TiffDump, CancelWritesNothingAndAKeyWhileOpenDoesNothing) {
    WINDOW* win = Target();
    PrintScreenAt(BX(win), BY(win));
    WINDOW* dlg = FindTitled("Print tiff file");
    ASSERT_NE(dlg, nullptr);
    // A second press, over the desktop this time: no question, no second dialog.
    PrintScreenAt(1000, 900);
    int dialogs = 0;
    for (WINDOW* c = rootWindow->child; c; c = c->next) dialogs += c->title != nullptr;
    EXPECT_EQ(dialogs, 1);
    WINDOW* cancel = FindButton(dlg, "Cancel");
    ASSERT_NE(cancel, nullptr);
    Click(CX(cancel), CY(cancel));
    EXPECT_EQ(FindTitled("Print tiff file"), nullptr);
    EXPECT_FALSE(TiffDumpBusy());
    EXPECT_EQ(WM_EventFocus(), nullptr);
    EXPECT_FALSE(Exists("windmp.tif"));
}

// Typing a longer name and Enter: the name is cut to 10 characters; over the desktop
// the whole program window is saved after "Save Entire Screen ?" is answered Yes.
TEST_F(TiffDump, WholeScreenAfterYesWithTypedName) {
    Target();
    AddTimer(rootWindow, AnswerTimer, nullptr, 0, 1, TM_REPEAT);
    pendingAnswer = "Yes";
    PrintScreenAt(1200, 1000);
    EXPECT_EQ(pendingAnswer, nullptr) << "no question was asked";
    WINDOW* dlg = FindTitled("Print tiff file");
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(static_cast<TIFF_DLG*>(dlg->userData)->target, rootWindow);
    for (int i = 0; i < 6; i++) PressKey(GFX_DELKEY);
    Type(std::string(6, '\b') + "screen_dump_1\r");
    EXPECT_EQ(FindTitled("Print tiff file"), nullptr);
    ASSERT_TRUE(Exists("screen_dum.tif"));
    int st = 0;
    const std::string info = RunProgram({"tiffinfo", "screen_dum.tif"}, &st);
    EXPECT_EQ(st, 0) << info;
    const std::string size = "Image Width: " + std::to_string(rootWindow->frame.w + 1) +
                             " Image Length: " + std::to_string(rootWindow->frame.h + 1);
    EXPECT_NE(info.find(size), std::string::npos) << info;
    // The question was off the screen before the pixels were read: the dump is the
    // screen as it is now that both dialogs are gone (and the notice that followed the
    // dump, naming the file, is taken away again).
    ASSERT_NE(TK_NoticeWindow(), nullptr);
    EXPECT_NE(std::string(TK_LastNotice()).find("/screen_dum.tif"), std::string::npos);
    DeleteWindow(TK_NoticeWindow(), 1);
    Pump();
    const std::vector<uint32_t> now = Screen(rootWindow);
    RunProgram({"convert", "screen_dum.tif", "-depth", "8", "gray:screen.raw"}, &st);
    const std::vector<unsigned char> shown = ReadAll("screen.raw");
    ASSERT_EQ(shown.size(), now.size());
    size_t wrong = 0;
    for (size_t i = 0; i < now.size(); i++)
        wrong += shown[i] != 255 - GreyOfRGB(now[i] & 0xFF, (now[i] >> 8) & 0xFF, (now[i] >> 16) & 0xFF);
    EXPECT_EQ(wrong, 0u);
}

// A file that cannot be written (its name is taken by a directory) is reported once,
// and the dialog still goes.
TEST_F(TiffDump, UnwritableFileIsReported) {
    WINDOW* win = Target();
    ASSERT_EQ(mkdir("windmp.tif", 0755), 0);
    PrintScreenAt(BX(win), BY(win));
    ASSERT_NE(FindTitled("Print tiff file"), nullptr);
    Type("\r");
    EXPECT_EQ(FindTitled("Print tiff file"), nullptr);
    EXPECT_FALSE(TiffDumpBusy());
    EXPECT_EQ(capture->Codes().size(), 1u);
    struct stat st;
    ASSERT_EQ(stat("windmp.tif", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    rmdir("windmp.tif");
}

}  // namespace
