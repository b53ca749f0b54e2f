// libdir.cpp - the library folder.
#include "toolkit/libdir.h"

#include <cstdlib>

static std::string libDir;
static bool libDirSet = false;

void TK_SetLibDir(const char* dir) {
    libDir = dir ? dir : "";
    // Appends a slash when it is missing, so a null or empty dir becomes "/" and TK_LibPath can
    // join a name straight on.
    if (libDir.empty() || libDir.back() != '/') libDir += '/';
    libDirSet = true;
}

const std::string& TK_LibDir() {
    // Resolved once, on the first call. Only the first word of ZELLIBDIR counts: leading spaces
    // and tabs are skipped, and the word ends at a space, tab or newline.
    if (!libDirSet) {
        const char* env = getenv("ZELLIBDIR");
        std::string d;
        if (env) {
            const char* p = env;
            while (*p == ' ' || *p == '\t') p++;
            const char* e = p;
            while (*e && *e != ' ' && *e != '\t' && *e != '\n') e++;
            d.assign(p, e);
        }
        TK_SetLibDir(d.empty() ? "/usr/zel/lib/" : d.c_str());
    }
    return libDir;
}

std::string TK_LibPath(const char* name) { return TK_LibDir() + (name ? name : ""); }
