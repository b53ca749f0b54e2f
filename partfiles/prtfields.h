// prtfields.h - the fields of the part-file records, once for both forms: the key
// of the keyed text form and the byte offsets of the older binary form (version 1.8
// and 0.5 images). The readers in rprtfile.cpp and drprtfile.cpp walk these tables;
// special cases (counts, sweeps, the machine type) stay with the readers.
// Internal to partfiles/. No X11 or GL.
#pragma once

#include "partfiles/rprtfile.h"

enum PRT_FIELD_TYPE {
    PF_F32,      // float (binary: big-endian IEEE-754 single)
    PF_F32_OPT,  // float whose key may be missing: 0 then, without a report
    PF_I16,      // int16_t
    PF_U16_OR,   // uint16_t OR-ed into the destination (flags made of several keys)
    PF_I32,      // int
    PF_STR,      // std::string (binary: NUL-padded, size bytes)
};

template <typename R>
struct PRT_FIELD {
    const char* key;  // key of the keyed form (indices appended); null: binary form only
    int offset;       // byte offset in the version 1.8 image; -1: keyed form only
    int offset05;     // byte offset in the version 0.5 image; -1: absent there (left 0)
    int type;         // PF_...
    int size;         // PF_STR: bytes of the binary field
    void* (*at)(R*);  // the destination member; null ends a table
};

// Keyed order is table order (missing keys are reported in that order).
extern const PRT_FIELD<_sli_style_1x60> kBuildRangeFields[];
extern const PRT_FIELD<_rc_style_1x6> kRecoatRangeFields[];
extern const PRT_FIELD<_component_1x50> kComponentFields[];
