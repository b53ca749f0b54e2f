// toolkit.h - the toolkit core in one include: window tree and clipping (window,
// rectlist), drawing and hit testing (windraw), the event loop and window manager
// (events), focus stacks (focus), timers, colours and patterns (colors), fonts
// (fontman) and the library folder (libdir).
// Depends on: the modules named; see each header.
#pragma once

#include "toolkit/colors.h"
#include "toolkit/events.h"
#include "toolkit/focus.h"
#include "toolkit/fontman.h"
#include "toolkit/libdir.h"
#include "toolkit/rectlist.h"
#include "toolkit/timers.h"
#include "toolkit/window.h"
#include "toolkit/windraw.h"
