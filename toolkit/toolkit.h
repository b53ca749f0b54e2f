// toolkit.h - the toolkit core in one include: window tree and clipping (window,
// rectlist), drawing and hit testing (windraw), the event loop and window manager
// (events), focus stacks (focus), timers, colours and patterns (colors), fonts
// (fontman) and the library folder (libdir).
// Depends on: the modules named; see each header.
#pragma once

#include "colors.h"
#include "events.h"
#include "focus.h"
#include "fontman.h"
#include "libdir.h"
#include "rectlist.h"
#include "timers.h"
#include "window.h"
#include "windraw.h"
