// filesel.cpp - the file selection dialog and the pattern matcher.
#include "toolkit/filesel.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "toolkit/button.h"
#include "toolkit/colors.h"
#include "toolkit/events.h"
#include "toolkit/fontman.h"
#include "toolkit/itemdefs.h"
#include "toolkit/msgdlg.h"
#include "toolkit/textdisplay.h"
#include "toolkit/textedit.h"
#include "toolkit/textlist.h"
#include "base/tkerrors.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"

// [SECTION] Pattern matching

int ParseText(const char* pattern, PAT_TOKEN* tokens, int max) {
    // A null token array or a non-positive max returns 0 without writing anything; a null pattern
    // returns 0 after the array has been zero-filled.
    if (!tokens || max <= 0) return 0;
    memset(tokens, 0, sizeof(PAT_TOKEN) * size_t(max));
    if (!pattern) return 0;
    int n = 0;  // the token being filled
    const char* p = pattern;
    while (*p && n < max) {
        const char c = *p;
        if (c == '*' || c == '?' || c == '[') {
            // A special character first closes any literal run being built by moving to the next
            // token. When that uses up the last slot, parsing stops and the rest of the pattern is
            // ignored.
            if (tokens[n].type == PT_LITERAL && ++n >= max) break;  // close the literal run
            PAT_TOKEN& t = tokens[n];
            p++;
            if (c == '*') {
                t.type = PT_STAR;
            } else if (c == '?') {
                t.type = PT_ANY;
                t.len = 1;
            } else {
                t.type = PT_SET;
                t.len = 1;
                int k = 0;
                while (*p && *p != ']') {
                    // A set's characters beyond PAT_TEXT_MAX are dropped, but the closing "]" is
                    // still consumed.
                    if (k < PAT_TEXT_MAX) t.text[k++] = *p;
                    p++;
                }
                if (*p == ']') p++;  // an unclosed set runs to the end of the pattern
            }
            n++;
            continue;
        }
        PAT_TOKEN& t = tokens[n];
        t.type = PT_LITERAL;
        // Literal characters beyond PAT_TEXT_MAX are dropped. The run keeps growing in the same
        // token until a special character closes it.
        if (t.len < PAT_TEXT_MAX) t.text[t.len++] = c;
        p++;
    }
    // A literal run still open at the end has a non-zero type, so it is counted. For example,
    // "*.stl" gives token 0 STAR with n = 1, then ".stl" in token 1, and the function returns 2.
    return n < max && tokens[n].type != 0 ? n + 1 : n;
}

// Names are compared without regard to case: CAD programs write "PART.STL" as
// often as "part.stl", and "*.stl" must list both.
static bool SetHas(const char* set, char c) {
    const int lc = tolower(static_cast<unsigned char>(c));
    for (; *set; set++)
        if (tolower(static_cast<unsigned char>(*set)) == lc) return true;
    return false;
}

int MatchPattern(const char* name, const PAT_TOKEN* tokens, int count) {
    // A null name is matched as the empty name.
    if (!name) name = "";
    const int nlen = int(strlen(name));
    // pos counts the name characters consumed so far. star is set while a "*" is waiting for the
    // next literal or set to anchor it.
    int pos = 0, ok = 1, star = 0, t = 0;
    for (; t < count && ok && pos < nlen; t++) {
        const PAT_TOKEN& tok = tokens[t];
        const int len = tok.len;
        if (!star) {
            switch (tok.type) {
            // The loop condition guarantees pos < nlen here, so "?" always has a character to
            // take.
            case PT_ANY: pos++; break;
            case PT_STAR:
                star = 1;
                if (t == count - 1) pos = nlen;  // a trailing star takes the rest
                break;
            case PT_LITERAL:
                if (nlen - pos < len || strncasecmp(name + pos, tok.text, size_t(len)) != 0) ok = 0;
                else pos += len;
                break;
            case PT_SET:
                if (SetHas(tok.text, name[pos])) pos++;
                else ok = 0;
                break;
            // A type-0 (unfilled) token never matches.
            default: ok = 0; break;
            }
            continue;
        }
        // After a star: the first occurrence, never a later one; but a literal that
        // ends the pattern must end the name ("*.stl" takes "a.stl.stl" whole).
        if (tok.type == PT_LITERAL && t == count - 1) {
            // A literal that ends the pattern is compared against the end of the name. For
            // "a.stl.stl" with ".stl": nlen = 9, len = 4, and name + 5 is ".stl", so pos becomes
            // 9.
            if (nlen - pos >= len && strncasecmp(name + nlen - len, tok.text, size_t(len)) == 0) {
                star = 0;
                pos = nlen;
            } else {
                ok = 0;
            }
        } else if (tok.type == PT_LITERAL) {
            int q = pos;
            while (nlen - q >= len && strncasecmp(name + q, tok.text, size_t(len)) != 0) q++;
            if (nlen - q >= len) {
                star = 0;
                pos = q + len;
            } else {
                ok = 0;
            }
        } else if (tok.type == PT_SET) {
            int q = pos;
            while (q < nlen && !SetHas(tok.text, name[q])) q++;
            if (q < nlen) {
                star = 0;
                pos = q + 1;
            } else {
                ok = 0;
            }
        }
        // "?" and "*" right after a star are passed over; the star stays on.
    }
    // Any name characters left unconsumed fail the match. This is why "*?" matches nothing: the
    // "?" after a star consumes nothing.
    if (pos < nlen) return 0;
    // Every token was used. A count of 0 matches only the empty name.
    if (t == count) return ok;
    // The name ran out with only a final star left, as in "a*" against "a".
    if (t == count - 1 && tokens[t].type == PT_STAR) return ok;
    // Other tokens were left unmatched, as in "a?" against "a".
    return 0;
}

// [SECTION] Directory listing

std::string catDir(const std::string& path, const std::string& name) {
    // An empty path yields the name alone, without a leading "/".
    if (path.empty()) return name;
    // A path that already ends in "/" gets no second one.
    return path.back() == '/' ? path + name : path + "/" + name;
}

// A null path or a non-positive max does nothing. A null name is joined as an empty string.
void catDir(char* path, const char* name, int max) {
    if (!path || max <= 0) return;
    const std::string s = catDir(std::string(path), std::string(name ? name : ""));
    TK_CopyText(path, size_t(max), s.c_str());
}

// Directory entries in the list are the ones AddDirItem gave a trailing "/".
static bool IsDirName(const std::string& s) { return !s.empty() && s.back() == '/'; }

void AddDirItem(const struct stat* st, TK_LIST_DISPLAY* list, const struct dirent* entry) {
    if (!st || !list || !entry) return;
    std::string name = entry->d_name;
    if (S_ISDIR(st->st_mode)) {
        // The "/" must survive the item length: it replaces the last character.
        if (int(name.size()) >= list->itemLen) name.resize(size_t(std::max(0, list->itemLen - 1)));
        name += '/';
    }
    AddTextItem(name.c_str(), list);
}

static void LoadListing(WINDOW* listWin, const char* dir, const char* pattern, const char* filter, bool dirsOnly) {
    TK_LIST_DISPLAY* list = TextListOf(listWin);
    if (!list) return;
    // A null or empty dir lists the process's working directory.
    if (!dir || !*dir) dir = ".";
    PAT_TOKEN ft[PAT_MAX_TOKENS], pt[PAT_MAX_TOKENS];
    // -1 means "no filter", so MatchPattern is skipped entirely rather than run on zero tokens.
    // Zero tokens would reject every non-empty name.
    const int nf = filter && *filter ? ParseText(filter, ft, PAT_MAX_TOKENS) : -1;
    const int np = pattern && *pattern ? ParseText(pattern, pt, PAT_MAX_TOKENS) : -1;
    // Only the selection flags and the nextSelected cursor are reset here. Existing items are not
    // removed, which is why Reload deletes them first.
    std::fill(list->selected.begin(), list->selected.end(), 0);
    list->nextSelected = 0;
    DIR* d = opendir(dir);
    if (!d) {
        AddTextItem("Unable to read from directory", list);
        return;
    }
    while (const struct dirent* e = readdir(d)) {
        // "." is skipped but ".." is kept, so the user can step up a level from the list.
        if (e->d_ino == 0 || strcmp(e->d_name, ".") == 0) continue;
        const std::string path = std::string(dir) + "/" + e->d_name;
        struct stat st;
        // stat follows symbolic links, so a link to a directory is listed as a directory. An entry
        // that cannot be examined is logged, reported and left out.
        if (stat(path.c_str(), &st) != 0) {
            // errno is saved before fprintf can overwrite it.
            const int err = errno;
            fprintf(stderr, "Unable to stat %s: %s\n", path.c_str(), strerror(err));
            EMF_REPORT(ERR_TK_STAT, path.c_str());
            continue;
        }
        // Directories skip both the filter and the pattern, so every subdirectory is listed. A
        // file must match both when both are given.
        if (!S_ISDIR(st.st_mode)) {
            if (dirsOnly) continue;
            if (nf >= 0 && !MatchPattern(e->d_name, ft, nf)) continue;
            if (np >= 0 && !MatchPattern(e->d_name, pt, np)) continue;
        }
        AddDirItem(&st, list, e);
    }
    closedir(d);
}

void LoadDirectoryFiles(WINDOW* list, const char* dir, const char* pattern, const char* filter) {
    LoadListing(list, dir, pattern, filter, false);
}

void LoadDirectories(WINDOW* list, const char* dir) { LoadListing(list, dir, nullptr, nullptr, true); }

static std::string CurrentDir() {
    // When getcwd fails, "." is used instead.
    std::vector<char> buf(PATH_MAX + 1);
    if (getcwd(buf.data(), buf.size())) return std::string(buf.data());
    return ".";
}

void LoadcwdEdit(WINDOW* edit) { SetEditText(edit, CurrentDir().c_str()); }

// [SECTION] The dialog record

FILE_SELECT* FileSelectOf(WINDOW* dialog) {
    // userData is read as a FILE_SELECT only when the window's event function is EF_FileSelect.
    // Any other window, or a null one, gives null, so every accessor below does nothing on such
    // windows.
    return dialog && dialog->eventFunc == EF_FileSelect ? static_cast<FILE_SELECT*>(dialog->userData) : nullptr;
}

void FS_SetUser(WINDOW* dialog, void* user) {
    if (FILE_SELECT* fs = FileSelectOf(dialog)) fs->user = user;
}

const char* GetCurrentFile(WINDOW* dialog) {
    FILE_SELECT* fs = FileSelectOf(dialog);
    // The pointer refers to the record's own string and changes whenever current is reassigned or
    // cleared.
    return fs ? fs->current.c_str() : "";
}

void SetCurrentFile(WINDOW* dialog, const char* name) {
    if (FILE_SELECT* fs = FileSelectOf(dialog)) fs->current = name ? name : "";
}

int GetNextFile(WINDOW* dialog, char* out, int max) {
    FILE_SELECT* fs = FileSelectOf(dialog);
    if (!fs || !out || max <= 0) return -1;
    TK_LIST_DISPLAY* l = TextListOf(fs->list);
    if (!l) return -1;
    // The buffer is one byte longer than an item so the text always has room for its terminator.
    std::vector<char> buf(size_t(l->itemLen) + 1);
    // Directory entries in the selection are skipped. The first non-zero return from
    // GetNextItemText ends the walk with -1.
    for (;;) {
        if (GetNextItemText(fs->list, buf.data(), l->itemLen) != 0) return -1;
        if (!IsDirName(buf.data())) break;
    }
    TK_CopyText(out, size_t(max), buf.data());
    return 0;
}

int EF_FileSelect(int event, WINDOW* win, void*) {
    if (event == WE_DISPOSE) {
        // Clearing userData after freeing the record makes FileSelectOf return null for this
        // window from now on.
        delete static_cast<FILE_SELECT*>(win->userData);
        win->userData = nullptr;
        return 0;
    }
    return event == WE_CLOSE ? 1 : 0;
}

// [SECTION] Walking and selecting

static void Reload(FILE_SELECT* fs) {
    TK_LIST_DISPLAY* l = TextListOf(fs->list);
    if (!l) return;
    // Reload removes every item before refilling the list. It passes the dialog's pattern as the
    // filter argument, not as the pattern argument.
    DeleteTextItems(0, l->count - 1, l, 0);
    TL_SetTop(fs->list, 0);
    LoadDirectoryFiles(fs->list, fs->dir.c_str(), nullptr, fs->pattern.c_str());
    DrawListDsp(fs->list);
}

static bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder shown is the dialog's own: the process's working directory never changes.
void ChangeDirectory(WINDOW* dialog, const char* dir) {
    FILE_SELECT* fs = FileSelectOf(dialog);
    if (!fs || !dir || !*dir) return;
    // A relative name is joined to the folder the dialog shows, not to the working directory.
    const std::string target = dir[0] == '/' ? std::string(dir) : catDir(fs->dir, dir);
    bool entered = IsDirectory(target);
    if (!entered) {
        const int answer =
            DoMessageDlg(10, 10, dialog, "Directory does not exist, Create it?", "Yes", nullptr, "No", nullptr);
        // The question ran a nested event loop: the dialog may be gone.
        if (FileSelectOf(dialog) != fs || !TK_WindowInTree(dialog)) return;
        // Only answer 1 creates the folder. Any other answer leaves the dialog where it was.
        if (answer == 1) {
            if (mkdir(target.c_str(), 0777) != 0) perror(target.c_str());
            else entered = true;
        }
    }
    if (entered) {
        std::vector<char> buf(PATH_MAX + 1);
        // realpath turns names such as ".." or links into an absolute path, for example dir +
        // "/.." becomes the parent. If it fails, the joined path is kept as it is.
        fs->dir = realpath(target.c_str(), buf.data()) ? std::string(buf.data()) : target;
    }
    // The field is rewritten even when the folder was not entered, so a rejected name reverts to
    // the folder still shown. The list is also reloaded and the current name cleared.
    SetEditText(fs->dirEdit, fs->dir.c_str());
    fs->current.clear();
    Reload(fs);
}

static void Notify(WINDOW* dialog, FILE_SELECT* fs, const std::string& name) {
    fs->current = name;
    // Resetting nextSelected means each selection starts a fresh GetNextFile walk.
    if (TK_LIST_DISPLAY* l = TextListOf(fs->list)) l->nextSelected = 0;
    if (!fs->callback) return;
    // cbData points into fs's strings, so its fields are only valid until dir or current changes.
    fs->cbData.directory = fs->dir.c_str();
    fs->cbData.fileName = fs->current.c_str();
    fs->cbData.user = fs->user;
    fs->callback(fs->fsCode, dialog, &fs->cbData);
}

void ProcessFileSelected(WINDOW* dialog, const char* name, int) {
    FILE_SELECT* fs = FileSelectOf(dialog);
    if (!fs || !name || !*name) return;
    // With FS_TYPEDFILTER, a name containing "*", "[" or "?" is not opened. Its first 20
    // characters become the filter and the list is reloaded.
    if ((fs->fsFlags & FS_TYPEDFILTER) && strpbrk(name, "*[?")) {
        fs->pattern.assign(name, std::min<size_t>(strlen(name), 20));
        Reload(fs);
        return;
    }
    std::string entry = name;
    // The list's "/" is stripped so the name can be joined and passed to stat.
    if (IsDirName(entry)) entry.pop_back();
    const std::string path = catDir(fs->dir, entry);
    struct stat st;
    // A name that cannot be examined clears current and is reported. The callback is not called.
    if (stat(path.c_str(), &st) != 0) {
        fs->current.clear();
        const std::string detail = "Unable to stat " + path;
        EMF_REPORT(ERR_TK_STAT, detail.c_str());
        return;
    }
    // A directory is entered rather than handed to the client. ChangeDirectory also clears
    // current.
    if (S_ISDIR(st.st_mode)) {
        ChangeDirectory(dialog, entry.c_str());
        return;
    }
    Notify(dialog, fs, entry);
}

void CancelFileSelection(WINDOW* dialog) {
    FILE_SELECT* fs = FileSelectOf(dialog);
    if (!fs) return;
    DeleteWindow(dialog, 1);
}

// Select with several items: those that cannot be examined or are directories drop out.
static void PruneSelection(FILE_SELECT* fs) {
    TK_LIST_DISPLAY* l = TextListOf(fs->list);
    if (!l) return;
    int selected = 0;
    // Bit 0 of each selected flag marks a selected item.
    for (int i = 0; i < l->count; i++) selected += l->selected[size_t(i)] & 1;
    // With one or no selected item nothing is pruned, so a single selected directory can still be
    // entered by Select.
    if (selected <= 1) return;
    for (int i = 0; i < l->count; i++) {
        if (!(l->selected[size_t(i)] & 1)) continue;
        struct stat st;
        const std::string path = catDir(fs->dir, l->items[size_t(i)].text);
        // The trailing "/" is checked first so directory entries never need a stat call.
        if (IsDirName(l->items[size_t(i)].text) || stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
            UnSelectItem(fs->list, i);
    }
}

int DC_FileSelect(int code, WINDOW* w, void* data) {
    // data is the dialog window itself. The buttons pass it directly, and the field and list carry
    // it in auxData. The codes are those given at creation: 1 the directory field, 3 Cancel, 4
    // Select, 5 the list.
    WINDOW* dialog = static_cast<WINDOW*>(data);
    FILE_SELECT* fs = FileSelectOf(dialog);
    if (!fs) return 0;
    switch (code) {
    case 1: {
        char text[PATH_MAX + 1];
        GetEditText(fs->dirEdit, text, sizeof text);
        ChangeDirectory(dialog, text);
        break;
    }
    case 3: CancelFileSelection(dialog); break;
    case 4: {
        PruneSelection(fs);
        const int i = FindSelectedItem(fs->list, 0);
        const std::string name = i >= 0 ? TL_ItemText(fs->list, i) : "";
        // The flag and the name are copied before the selection is processed, because the client's
        // callback may delete the dialog and its record.
        const bool close = fs->fsFlags & FS_CLOSEONPICK;
        ProcessFileSelected(dialog, name.c_str(), 0);
        // A pick closes the dialog when asked (not an empty selection or a directory).
        if (close && !name.empty() && !IsDirName(name) && FileSelectOf(dialog) == fs && TK_WindowInTree(dialog) &&
            fs->current == name)
            DeleteWindow(dialog, 1);
        break;
    }
    // Only directory entries react to the list's code. The pressed entry's "/" is removed and the
    // rest is entered relative to the folder shown, so "../" becomes "..".
    case 5: {
        TK_LIST_DISPLAY* l = TextListOf(fs->list);
        const int i = l ? l->pressed : -1;
        const std::string item = i >= 0 ? TL_ItemText(fs->list, i) : "";
        if (IsDirName(item)) {
            SetEditText(fs->dirEdit, item.c_str());
            std::string d = item;
            d.pop_back();
            // An entry that was just "/" would become empty, which ChangeDirectory ignores, so it
            // is turned back into the root.
            if (d.empty()) d = "/";
            ChangeDirectory(dialog, d.c_str());
        }
        break;
    }
    default: break;
    }
    (void)w;
    return 0;
}

// [SECTION] Making the dialog

WINDOW* MakeFileSelection(WINDOW* parent, int x, int y, const char* prompt, int flags, TK_CALLBACK callback,
                          const char* pattern, short code) {
    // y is moved down by the parent's title bar before the window is made.
    y += TK_TitleOffset(parent);
    FILE_SELECT* fs = new FILE_SELECT();
    fs->fsCode = code;
    fs->fsFlags = uint16_t(flags);
    fs->callback = callback;
    fs->dir = CurrentDir();
    // Only the first 20 characters of the pattern are kept, as with a typed filter.
    if (pattern) fs->pattern.assign(pattern, std::min<size_t>(strlen(pattern), 20));

    // Laid out for a 1279 x 1023 screen, scaled to this one (and by the dense-screen
    // scale) while it is built.
    XConvertRatio = float(XMaxScreen) / 1279.0f * WM_Scale();
    // The conversion ratios are global and scale every widget made below. They are reset to 1 on
    // both exits, failure and success, so later windows are not scaled.
    YConvertRatio = float(YMaxScreen) / 1023.0f * WM_Scale();
    WINDOW* win = MakeWindow(x, y, 400, 600, 0, " File Selection", 3, EF_FileSelect, fs);
    if (!win) {
        XConvertRatio = YConvertRatio = 1.0f;
        delete fs;
        return nullptr;
    }
    fs->dialog = win;
    SetWinBorderAttribs(win, -1, -1, int(SYSCLR[7]));
    const int W = 400 - 2 * 3, inner = 600 - 2 * 3;
    const int top = TK_TitleOffset(win);  // widgets start below the title bar
    const int fw = W - 20;
    // An out-of-range font index falls back to font 0.
    const FONT_ENTRY& f = fontTable[IDEF(ID_TLFont) >= 0 && IDEF(ID_TLFont) < FM_MAX_FONTS ? IDEF(ID_TLFont) : 0];
    // Rows are at least 20 high. For example, a font of height 14 with descent 4 gives 24.
    const int rowH = std::max(20, f.height + f.descent + 6);
    int yy = 10;
    fs->prompt = MakeTextDsp(win, 10, yy, fw, rowH, prompt && *prompt ? prompt : "Select File:", 0, 0, int(SYSCLR[7]),
                             TD_BORDER | TD_CENTER);
    yy += rowH + 10;
    WINDOW* dirLabel = MakeTextDsp(win, 10, yy, fw, rowH, "Directory: ", 0, 0, int(SYSCLR[7]), TD_EDITLOOK);
    yy += rowH + 10;
    fs->dirEdit = MakeTextEdit(win, 10, yy, fw, rowH, TE_TEXT, fs->dir.c_str(), PATH_MAX, 1, DC_FileSelect);
    yy += rowH + 10;
    WINDOW* fileLabel = MakeTextDsp(win, 10, yy, fw, rowH, "File: ", 0, 0, int(SYSCLR[7]), TD_EDITLOOK);
    yy += rowH + 10;
    const int buttonsH = 25, bottom = 15;
    // The list takes the height left under the four rows, less the gaps and the button row, but
    // never less than 60.
    const int listH = std::max(60, inner - top - yy - 20 - buttonsH - bottom);
    // Entries hold NAME_MAX + 1 characters. A multiple-selection dialog gets a range list, and
    // entries are sorted ascending.
    fs->list = MakeTextList(win, 10, yy, fw, listH, 100, NAME_MAX + 1, 0, 0, 0, 5,
                            ((flags & FS_MULTIPLE) ? TL_RANGE : TL_SINGLE) | TL_SORTUP);
    const int by = yy + listH + 20;
    const int cols = (flags & FS_NOCANCEL) ? 2 : 3;
    // The width is split into 2 or 3 columns, with Select centred in the first and Cancel in the
    // last. For W = 394 and 3 columns, cw = 131, Select sits at x 20 and Cancel at 282.
    const int cw = W / cols;
    WINDOW* select = MakePushButton(win, (cw - 90) / 2, by, 90, 25, "Select", 4, win, DC_FileSelect);
    WINDOW* cancel = (flags & FS_NOCANCEL) ? nullptr
                                           : MakePushButton(win, (cols - 1) * cw + (cw - 90) / 2, by, 90, 25, "Cancel", 3, win, DC_FileSelect);
    XConvertRatio = YConvertRatio = 1.0f;
    // Cancel is null under FS_NOCANCEL, and null entries are skipped.
    WINDOW* parts[] = {fs->prompt, dirLabel, fs->dirEdit, fileLabel, fs->list, select, cancel};
    for (WINDOW* p : parts)
        if (p) AddSubWindow(win, p);
    if (fs->dirEdit) fs->dirEdit->auxData = win;
    if (fs->list) {
        fs->list->auxData = win;
        SetTextListUserCallFunc(fs->list, DC_FileSelect);
        // The first listing is made here, filtered by the initial pattern.
        LoadDirectoryFiles(fs->list, fs->dir.c_str(), nullptr, fs->pattern.c_str());
    }
    return win;
}
