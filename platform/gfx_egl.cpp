// gfx_egl.cpp - the off-screen GL context: Mesa's EGL surfaceless platform, without any
// window system.
//
// libEGL is opened at run time (dlopen), so that the viewer itself never needs it and a
// machine without it gets a clear "not installed" instead of a program that will not
// start. The context has no surface at all; the layer draws into its own framebuffer
// object (gfx_draw.cpp) either way, which is what makes the off-screen picture the same
// as the on-screen one.

#include "platform/gfx_internal.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The EGL entry points used here, looked up in the library opened at run time.
struct EglApi {
    void* lib = nullptr;
    PFNEGLGETPROCADDRESSPROC getProcAddress = nullptr;
    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay = nullptr;
    PFNEGLINITIALIZEPROC initialize = nullptr;
    PFNEGLTERMINATEPROC terminate = nullptr;
    PFNEGLBINDAPIPROC bindAPI = nullptr;
    PFNEGLCREATECONTEXTPROC createContext = nullptr;
    PFNEGLDESTROYCONTEXTPROC destroyContext = nullptr;
    PFNEGLMAKECURRENTPROC makeCurrent = nullptr;
    PFNEGLGETERRORPROC getError = nullptr;
    PFNEGLQUERYSTRINGPROC queryString = nullptr;
    EGLDisplay dpy = EGL_NO_DISPLAY;
    EGLContext ctx = EGL_NO_CONTEXT;
};
EglApi E;

const char* const kDriverHint =
    "install Mesa's EGL driver (Debian: libegl1 libegl-mesa0 libgl1-mesa-dri)";

int Fail(std::string* why, const std::string& text) {
    if (why) *why = text + "; " + kDriverHint;
    return -1;
}

template <typename T>
int Sym(T* p, const char* name) {
    *p = (T)dlsym(E.lib, name);
    return *p != nullptr;
}

}  // namespace

int gfxEglOpen(std::string* why) {
    if (E.ctx != EGL_NO_CONTEXT) return 0;
    if (!E.lib) {
        E.lib = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!E.lib) return Fail(why, "no off-screen OpenGL driver: libEGL.so.1 is not installed");
        if (!Sym(&E.getProcAddress, "eglGetProcAddress") || !Sym(&E.initialize, "eglInitialize") ||
            !Sym(&E.terminate, "eglTerminate") || !Sym(&E.bindAPI, "eglBindAPI") ||
            !Sym(&E.createContext, "eglCreateContext") || !Sym(&E.destroyContext, "eglDestroyContext") ||
            !Sym(&E.makeCurrent, "eglMakeCurrent") || !Sym(&E.getError, "eglGetError") ||
            !Sym(&E.queryString, "eglQueryString")) {
            dlclose(E.lib);
            E.lib = nullptr;
            return Fail(why, "no off-screen OpenGL driver: libEGL.so.1 lacks EGL 1.4 entry points");
        }
        E.getPlatformDisplay =
            (PFNEGLGETPLATFORMDISPLAYEXTPROC)E.getProcAddress("eglGetPlatformDisplayEXT");
    }
    if (!E.getPlatformDisplay)
        return Fail(why, "no off-screen OpenGL driver: EGL has no platform displays");
    E.dpy = E.getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (E.dpy == EGL_NO_DISPLAY || !E.initialize(E.dpy, &major, &minor)) {
        E.dpy = EGL_NO_DISPLAY;
        return Fail(why, "no off-screen OpenGL driver: EGL's surfaceless platform is not available");
    }
    const char* ext = E.queryString(E.dpy, EGL_EXTENSIONS);
    if (!ext || !strstr(ext, "EGL_KHR_surfaceless_context") || !E.bindAPI(EGL_OPENGL_API)) {
        E.terminate(E.dpy);
        E.dpy = EGL_NO_DISPLAY;
        return Fail(why, "no off-screen OpenGL driver: EGL offers no surfaceless desktop OpenGL");
    }
    // No config (EGL_KHR_no_config_context, which Mesa has): the context never gets a
    // surface, only the layer's framebuffer object.
    E.ctx = E.createContext(E.dpy, (EGLConfig) nullptr, EGL_NO_CONTEXT, nullptr);
    if (E.ctx == EGL_NO_CONTEXT || !E.makeCurrent(E.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, E.ctx)) {
        if (E.ctx != EGL_NO_CONTEXT) E.destroyContext(E.dpy, E.ctx);
        E.ctx = EGL_NO_CONTEXT;
        E.terminate(E.dpy);
        E.dpy = EGL_NO_DISPLAY;
        char code[64];
        snprintf(code, sizeof code, "cannot make an OpenGL context (EGL error 0x%x)", (unsigned)E.getError());
        return Fail(why, code);
    }
    return 0;
}

void gfxEglClose() {
    if (E.ctx != EGL_NO_CONTEXT) {
        E.makeCurrent(E.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        E.destroyContext(E.dpy, E.ctx);
        E.ctx = EGL_NO_CONTEXT;
    }
    if (E.dpy != EGL_NO_DISPLAY) E.terminate(E.dpy);
    E.dpy = EGL_NO_DISPLAY;
    // The library stays loaded: Mesa does not take kindly to being unloaded.
}

int gfxEglActive() { return E.ctx != EGL_NO_CONTEXT; }

void* gfxEglProc(const char* name) {
    return E.getProcAddress ? (void*)E.getProcAddress(name) : nullptr;
}
