// attrops.cpp - the BFF attribute table and attribute sets.
#include "formats/attrops.h"
#include "formats/bff.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/tkerrors.h"

// [SECTION] The table
const ATTRIB_DEF AttribTbl[ATTRIB_COUNT] = {
    {0, ATTR_SKIP, "SKIP", 0},
    {1, ATTR_FLOAT, "TOMILS", 0x1E0000},
    {2, ATTR_STRING, "UNAME", 0x100000},
    {3, ATTR_STRING, "TITLE", 0x100000},
    {4, ATTR_STRING, "CDATE", 0x100000},
    {5, ATTR_FLOAT, "MINBHCD", 0x100000},
    {6, ATTR_FLOAT, "MAXBHCD", 0x100000},
    {7, ATTR_FLOAT, "MINFCD", 0x100000},
    {8, ATTR_FLOAT, "MAXFCD", 0x100000},
    {9, ATTR_FLOAT, "OCFAC", 0x100000},
    {10, ATTR_FLOAT, "STARTZ", 0x100000},
    {11, ATTR_FLOAT, "ENDZ", 0x100000},
    {12, ATTR_FLOAT, "XSCALE", 0x100000},
    {13, ATTR_FLOAT, "YSCALE", 0x100000},
    {14, ATTR_FLOAT, "ZSCALE", 0x100000},
    {15, ATTR_FLOAT, "SPEEDF", 0x100000},
    {16, ATTR_SHORT, "NCOMPS", 0x100000},
    {17, ATTR_FLOAT, "PMINX", 0x100000},
    {18, ATTR_FLOAT, "PMAXX", 0x100000},
    {19, ATTR_FLOAT, "PMINY", 0x100000},
    {20, ATTR_FLOAT, "PMAXY", 0x100000},
    {21, ATTR_FLOAT, "PMINZ", 0x100000},
    {22, ATTR_FLOAT, "PMAXZ", 0x100000},
    {23, ATTR_SHORT, "NPCOPY", 0x100000},
    {24, ATTR_FLOAT, "PROT0", 0x100000},
    {25, ATTR_FLOAT, "PROT1", 0x100000},
    {26, ATTR_FLOAT, "PROT2", 0x100000},
    {27, ATTR_FLOAT, "PROT3", 0x100000},
    {28, ATTR_FLOAT, "PROT4", 0x100000},
    {29, ATTR_FLOAT, "PROT5", 0x100000},
    {30, ATTR_FLOAT, "PROT6", 0x100000},
    {31, ATTR_FLOAT, "PROT7", 0x100000},
    {32, ATTR_FLOAT, "PROT8", 0x100000},
    {33, ATTR_FLOAT, "PROT9", 0x100000},
    {34, ATTR_FLOAT, "PZSCALE0", 0x100000},
    {35, ATTR_FLOAT, "PZSCALE1", 0x100000},
    {36, ATTR_FLOAT, "PZSCALE2", 0x100000},
    {37, ATTR_FLOAT, "PZSCALE3", 0x100000},
    {38, ATTR_FLOAT, "PZSCALE4", 0x100000},
    {39, ATTR_FLOAT, "PZSCALE5", 0x100000},
    {40, ATTR_FLOAT, "PZSCALE6", 0x100000},
    {41, ATTR_FLOAT, "PZSCALE7", 0x100000},
    {42, ATTR_FLOAT, "PZSCALE8", 0x100000},
    {43, ATTR_FLOAT, "PZSCALE9", 0x100000},
    {44, ATTR_FLOAT, "PXSCALE0", 0x100000},
    {45, ATTR_FLOAT, "PXSCALE1", 0x100000},
    {46, ATTR_FLOAT, "PXSCALE2", 0x100000},
    {47, ATTR_FLOAT, "PXSCALE3", 0x100000},
    {48, ATTR_FLOAT, "PXSCALE4", 0x100000},
    {49, ATTR_FLOAT, "PXSCALE5", 0x100000},
    {50, ATTR_FLOAT, "PXSCALE6", 0x100000},
    {51, ATTR_FLOAT, "PXSCALE7", 0x100000},
    {52, ATTR_FLOAT, "PXSCALE8", 0x100000},
    {53, ATTR_FLOAT, "PXSCALE9", 0x100000},
    {54, ATTR_FLOAT, "PYSCALE0", 0x100000},
    {55, ATTR_FLOAT, "PYSCALE1", 0x100000},
    {56, ATTR_FLOAT, "PYSCALE2", 0x100000},
    {57, ATTR_FLOAT, "PYSCALE3", 0x100000},
    {58, ATTR_FLOAT, "PYSCALE4", 0x100000},
    {59, ATTR_FLOAT, "PYSCALE5", 0x100000},
    {60, ATTR_FLOAT, "PYSCALE6", 0x100000},
    {61, ATTR_FLOAT, "PYSCALE7", 0x100000},
    {62, ATTR_FLOAT, "PYSCALE8", 0x100000},
    {63, ATTR_FLOAT, "PYSCALE9", 0x100000},
    {64, ATTR_FLOAT, "PXOFF0", 0x100000},
    {65, ATTR_FLOAT, "PXOFF1", 0x100000},
    {66, ATTR_FLOAT, "PXOFF2", 0x100000},
    {67, ATTR_FLOAT, "PXOFF3", 0x100000},
    {68, ATTR_FLOAT, "PXOFF4", 0x100000},
    {69, ATTR_FLOAT, "PXOFF5", 0x100000},
    {70, ATTR_FLOAT, "PXOFF6", 0x100000},
    {71, ATTR_FLOAT, "PXOFF7", 0x100000},
    {72, ATTR_FLOAT, "PXOFF8", 0x100000},
    {73, ATTR_FLOAT, "PXOFF9", 0x100000},
    {74, ATTR_FLOAT, "PYOFF0", 0x100000},
    {75, ATTR_FLOAT, "PYOFF1", 0x100000},
    {76, ATTR_FLOAT, "PYOFF2", 0x100000},
    {77, ATTR_FLOAT, "PYOFF3", 0x100000},
    {78, ATTR_FLOAT, "PYOFF4", 0x100000},
    {79, ATTR_FLOAT, "PYOFF5", 0x100000},
    {80, ATTR_FLOAT, "PYOFF6", 0x100000},
    {81, ATTR_FLOAT, "PYOFF7", 0x100000},
    {82, ATTR_FLOAT, "PYOFF8", 0x100000},
    {83, ATTR_FLOAT, "PYOFF9", 0x100000},
    {84, ATTR_STRING, "CNAME", 0xA0000},
    {85, ATTR_SHORT, "CNUM", 0xA0000},
    {86, ATTR_FLOAT, "CMINX", 0xA0000},
    {87, ATTR_FLOAT, "CMAXX", 0xA0000},
    {88, ATTR_FLOAT, "CMINY", 0xA0000},
    {89, ATTR_FLOAT, "CMAXY", 0xA0000},
    {90, ATTR_FLOAT, "CMINZ", 0xA0000},
    {91, ATTR_FLOAT, "CMAXZ", 0xA0000},
    {92, ATTR_SHORT, "NCCOPY", 0xA0000},
    {93, ATTR_FLOAT, "CROT0", 0xA0000},
    {94, ATTR_FLOAT, "CROT1", 0xA0000},
    {95, ATTR_FLOAT, "CROT2", 0xA0000},
    {96, ATTR_FLOAT, "CROT3", 0xA0000},
    {97, ATTR_FLOAT, "CROT4", 0xA0000},
    {98, ATTR_FLOAT, "CROT5", 0xA0000},
    {99, ATTR_FLOAT, "CROT6", 0xA0000},
    {100, ATTR_FLOAT, "CROT7", 0xA0000},
    {101, ATTR_FLOAT, "CROT8", 0xA0000},
    {102, ATTR_FLOAT, "CROT9", 0xA0000},
    {103, ATTR_FLOAT, "CZSCALE0", 0xA0000},
    {104, ATTR_FLOAT, "CZSCALE1", 0xA0000},
    {105, ATTR_FLOAT, "CZSCALE2", 0xA0000},
    {106, ATTR_FLOAT, "CZSCALE3", 0xA0000},
    {107, ATTR_FLOAT, "CZSCALE4", 0xA0000},
    {108, ATTR_FLOAT, "CZSCALE5", 0xA0000},
    {109, ATTR_FLOAT, "CZSCALE6", 0xA0000},
    {110, ATTR_FLOAT, "CZSCALE7", 0xA0000},
    {111, ATTR_FLOAT, "CZSCALE8", 0xA0000},
    {112, ATTR_FLOAT, "CZSCALE9", 0xA0000},
    {113, ATTR_FLOAT, "CXSCALE0", 0xA0000},
    {114, ATTR_FLOAT, "CXSCALE1", 0xA0000},
    {115, ATTR_FLOAT, "CXSCALE2", 0xA0000},
    {116, ATTR_FLOAT, "CXSCALE3", 0xA0000},
    {117, ATTR_FLOAT, "CXSCALE4", 0xA0000},
    {118, ATTR_FLOAT, "CXSCALE5", 0xA0000},
    {119, ATTR_FLOAT, "CXSCALE6", 0xA0000},
    {120, ATTR_FLOAT, "CXSCALE7", 0xA0000},
    {121, ATTR_FLOAT, "CXSCALE8", 0xA0000},
    {122, ATTR_FLOAT, "CXSCALE9", 0xA0000},
    {123, ATTR_FLOAT, "CYSCALE0", 0xA0000},
    {124, ATTR_FLOAT, "CYSCALE1", 0xA0000},
    {125, ATTR_FLOAT, "CYSCALE2", 0xA0000},
    {126, ATTR_FLOAT, "CYSCALE3", 0xA0000},
    {127, ATTR_FLOAT, "CYSCALE4", 0xA0000},
    {128, ATTR_FLOAT, "CYSCALE5", 0xA0000},
    {129, ATTR_FLOAT, "CYSCALE6", 0xA0000},
    {130, ATTR_FLOAT, "CYSCALE7", 0xA0000},
    {131, ATTR_FLOAT, "CYSCALE8", 0xA0000},
    {132, ATTR_FLOAT, "CYSCALE9", 0xA0000},
    {133, ATTR_FLOAT, "CXOFF0", 0xA0000},
    {134, ATTR_FLOAT, "CXOFF1", 0xA0000},
    {135, ATTR_FLOAT, "CXOFF2", 0xA0000},
    {136, ATTR_FLOAT, "CXOFF3", 0xA0000},
    {137, ATTR_FLOAT, "CXOFF4", 0xA0000},
    {138, ATTR_FLOAT, "CXOFF5", 0xA0000},
    {139, ATTR_FLOAT, "CXOFF6", 0xA0000},
    {140, ATTR_FLOAT, "CXOFF7", 0xA0000},
    {141, ATTR_FLOAT, "CXOFF8", 0xA0000},
    {142, ATTR_FLOAT, "CXOFF9", 0xA0000},
    {143, ATTR_FLOAT, "CYOFF0", 0xA0000},
    {144, ATTR_FLOAT, "CYOFF1", 0xA0000},
    {145, ATTR_FLOAT, "CYOFF2", 0xA0000},
    {146, ATTR_FLOAT, "CYOFF3", 0xA0000},
    {147, ATTR_FLOAT, "CYOFF4", 0xA0000},
    {148, ATTR_FLOAT, "CYOFF5", 0xA0000},
    {149, ATTR_FLOAT, "CYOFF6", 0xA0000},
    {150, ATTR_FLOAT, "CYOFF7", 0xA0000},
    {151, ATTR_FLOAT, "CYOFF8", 0xA0000},
    {152, ATTR_FLOAT, "CYOFF9", 0xA0000},
    {153, ATTR_FLOAT, "LTHICK", 0x40000},
    {154, ATTR_FLOAT, "ZWAIT", 0x40000},
    {155, ATTR_FLOAT, "ZDIP", 0x40000},
    {156, ATTR_FLOAT, "ZVEL", 0x40000},
    {157, ATTR_FLOAT, "ZACCEL", 0x40000},
    {158, ATTR_FLOAT, "PDDELAY", 0x40000},
    {159, ATTR_SHORT, "NSWEEPS", 0x40000},
    {160, ATTR_FLOAT, "STVEL1", 0x40000},
    {161, ATTR_FLOAT, "STVEL2", 0x40000},
    {162, ATTR_FLOAT, "STVEL3", 0x40000},
    {163, ATTR_FLOAT, "STVEL4", 0x40000},
    {164, ATTR_FLOAT, "STVEL5", 0x40000},
    {165, ATTR_FLOAT, "STVEL6", 0x40000},
    {166, ATTR_FLOAT, "STVEL7", 0x40000},
    {167, ATTR_FLOAT, "SSPOS1", 0x40000},
    {168, ATTR_FLOAT, "SSPOS2", 0x40000},
    {169, ATTR_FLOAT, "SSPOS3", 0x40000},
    {170, ATTR_FLOAT, "SSPOS4", 0x40000},
    {171, ATTR_FLOAT, "SSPOS5", 0x40000},
    {172, ATTR_FLOAT, "SSPOS6", 0x40000},
    {173, ATTR_FLOAT, "SSPOS7", 0x40000},
    {174, ATTR_FLOAT, "SEPOS1", 0x40000},
    {175, ATTR_FLOAT, "SEPOS2", 0x40000},
    {176, ATTR_FLOAT, "SEPOS3", 0x40000},
    {177, ATTR_FLOAT, "SEPOS4", 0x40000},
    {178, ATTR_FLOAT, "SEPOS5", 0x40000},
    {179, ATTR_FLOAT, "SEPOS6", 0x40000},
    {180, ATTR_FLOAT, "SEPOS7", 0x40000},
    {181, ATTR_FLOAT, "BVEL1", 0x40000},
    {182, ATTR_FLOAT, "BVEL2", 0x40000},
    {183, ATTR_FLOAT, "BVEL3", 0x40000},
    {184, ATTR_FLOAT, "BVEL4", 0x40000},
    {185, ATTR_FLOAT, "BVEL5", 0x40000},
    {186, ATTR_FLOAT, "BVEL6", 0x40000},
    {187, ATTR_FLOAT, "BVEL7", 0x40000},
    {188, ATTR_FLOAT, "BGAP1", 0x40000},
    {189, ATTR_FLOAT, "BGAP2", 0x40000},
    {190, ATTR_FLOAT, "BGAP3", 0x40000},
    {191, ATTR_FLOAT, "BGAP4", 0x40000},
    {192, ATTR_FLOAT, "BGAP5", 0x40000},
    {193, ATTR_FLOAT, "BGAP6", 0x40000},
    {194, ATTR_FLOAT, "BGAP7", 0x40000},
    {195, ATTR_FLOAT, "PSDELAY1", 0x40000},
    {196, ATTR_FLOAT, "PSDELAY2", 0x40000},
    {197, ATTR_FLOAT, "PSDELAY3", 0x40000},
    {198, ATTR_FLOAT, "PSDELAY4", 0x40000},
    {199, ATTR_FLOAT, "PSDELAY5", 0x40000},
    {200, ATTR_FLOAT, "PSDELAY6", 0x40000},
    {201, ATTR_FLOAT, "PSDELAY7", 0x40000},
    {202, ATTR_SHORT, "NUMH", 0x20000},
    {203, ATTR_FLOAT, "HANG1", 0x20000},
    {204, ATTR_FLOAT, "HANG2", 0x20000},
    {205, ATTR_FLOAT, "HANG3", 0x20000},
    {206, ATTR_FLOAT, "HANG4", 0x20000},
    {207, ATTR_FLOAT, "HSPACE1", 0x20000},
    {208, ATTR_FLOAT, "HSPACE2", 0x20000},
    {209, ATTR_FLOAT, "HSPACE3", 0x20000},
    {210, ATTR_FLOAT, "HSPACE4", 0x20000},
    {211, ATTR_FLOAT, "HSTEP", 0x20000},
    {212, ATTR_FLOAT, "BCD", 0x20000},
    {213, ATTR_FLOAT, "HCD", 0x20000},
    {214, ATTR_FLOAT, "UPHCD", 0x20000},
    {215, ATTR_FLOAT, "DNHCD", 0x20000},
    {216, ATTR_FLOAT, "LVZTRANS", 0x20000},
    {217, ATTR_FLOAT, "LVZBOND", 0x20000},
    {218, ATTR_FLOAT, "XFSPACE", 0x20000},
    {219, ATTR_FLOAT, "YFSPACE", 0x20000},
    {220, ATTR_FLOAT, "FCD", 0x20000},
    {221, ATTR_FLOAT, "UPFCD", 0x20000},
    {222, ATTR_FLOAT, "DNFCD", 0x20000},
    {223, ATTR_FLOAT, "HSTAG_OFFSET", 0x20000},
    {224, ATTR_FLOAT, "HRTRCT_START", 0x20000},
    {225, ATTR_FLOAT, "HRTRCT_END", 0x20000},
    {226, ATTR_CHAR, "HPROPDIR", 0x20000},
    {227, ATTR_FLOAT, "PREDIPDELAY", 0x40000},
};

// [SECTION] Types and ids
int AttribTypeSize(int type) {
    // A skip slot counts as one byte, like a char. Strings fall to the default and give 0 because
    // a file record carries its own length byte; any type outside the enum also gives 0.
    switch (type) {
    case ATTR_SKIP:
    case ATTR_CHAR: return 1;
    case ATTR_SHORT: return 2;
    case ATTR_LONG:
    case ATTR_FLOAT: return 4;
    default: return 0;
    }
}

// Bytes a value takes in a set's storage.
static int StorageSize(int type) {
    // Rounds each slot up to a multiple of 4 so that every value starts on a 4-byte boundary of
    // the block. A string needs ATTR_STRING_MAX characters plus its NUL, 81 bytes, which becomes
    // 84; a char or short becomes 4; a float stays 4; a type of size 0 stays 0.
    int n = type == ATTR_STRING ? ATTR_STRING_MAX + 1 : AttribTypeSize(type);
    return (n + 3) & ~3;
}

// A linear, case-sensitive scan of the table that returns the first entry whose name matches
// exactly; for example "TOMILS" gives 1. A null name gives -1 without a scan.
int AttribId(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < ATTRIB_COUNT; i++)
        if (strcmp(AttribTbl[i].name, name) == 0) return i;
    return -1;
}

int VerifyAttribTable() {
    // -1 means not yet checked. The result is cached, so the table is walked and any problem
    // reported at most once per process.
    static int verified = -1;
    if (verified >= 0) return verified;
    verified = 0;
    for (int i = 0; i < ATTRIB_COUNT; i++) {
        // Other code indexes AttribTbl directly by id (GetAttribValue, SetAttribValue, the BFF
        // record reader), so an entry out of place would give a value the wrong type and size.
        // Only the first mismatch is reported, and the result becomes 1.
        if (AttribTbl[i].id != i) {
            char detail[64];
            snprintf(detail, sizeof detail, "id = %d, at index = %d", AttribTbl[i].id, i);
            EMF_REPORT(ERR_BFF_NONSEQ, detail);
            verified = 1;
            break;
        }
    }
    return verified;
}

// [SECTION] Sets
ATTRIBUTE* AllocAttribArray() {
    // The check runs here only on the first call, and its result does not stop the allocation.
    VerifyAttribTable();
    size_t total = 0;
    // With the table as given there are four string entries at 84 bytes and 224 others at 4 bytes,
    // so total is 336 + 896 = 1232 bytes.
    for (int i = 0; i < ATTRIB_COUNT; i++) total += size_t(StorageSize(AttribTbl[i].type));
    // calloc leaves every flag zero, so each attribute starts absent; the extra slot at index
    // ATTRIB_COUNT holds the storage block and its size.
    ATTRIBUTE* set = static_cast<ATTRIBUTE*>(calloc(ATTRIB_COUNT + 1, sizeof(ATTRIBUTE)));
    char* storage = static_cast<char*>(calloc(1, total));
    // Either allocation failing releases both (free accepts null) and returns null, so nothing is
    // left half built.
    if (!set || !storage) {
        free(set);
        free(storage);
        return nullptr;
    }
    size_t at = 0;
    // Values are laid out in table order: slot 0 (skip) at offset 0, slot 1 (TOMILS) at 4, slot 2
    // (string) at 8 and slot 3 at 92, since a string slot takes 84 bytes.
    for (int i = 0; i < ATTRIB_COUNT; i++) {
        set[i].value = storage + at;
        at += size_t(StorageSize(AttribTbl[i].type));
    }
    // The final slot's flags hold the block's byte count rather than a present bit.
    // ClearAttribArray uses it as the memset length, and FreeAttribArray frees the block through
    // this pointer.
    set[ATTRIB_COUNT].value = storage;
    set[ATTRIB_COUNT].flags = uint32_t(total);
    return set;
}

void FreeAttribArray(ATTRIBUTE* set) {
    if (!set) return;
    // The storage block must be freed before the slot array, because its pointer lives in the
    // array's last slot.
    free(set[ATTRIB_COUNT].value);
    free(set);
}

// set must not be null, since it is dereferenced without a check. The whole block is zeroed in one
// call using the size kept in the final slot. Only the ATTRIB_COUNT real slots lose their flags;
// the final slot keeps its byte count.
void ClearAttribArray(ATTRIBUTE* set) {
    memset(set[ATTRIB_COUNT].value, 0, set[ATTRIB_COUNT].flags);
    for (int i = 0; i < ATTRIB_COUNT; i++) set[i].flags = 0;
}

// out must have room for the value: up to 81 bytes for a string (strcpy copies up to its NUL),
// otherwise AttribTypeSize bytes, such as 2 for a short and not the padded 4. The pointer is
// returned whether or not the value is present; an absent value reads as zero after allocation or
// a clear.
void* GetAttribValue(ATTRIBUTE* set, int id, char* out) {
    if (!set || id < 0 || id >= ATTRIB_COUNT) return nullptr;
    void* v = set[id].value;
    if (out) {
        if (AttribTbl[id].type == ATTR_STRING) strcpy(out, static_cast<const char*>(v));
        else memcpy(out, v, size_t(AttribTypeSize(AttribTbl[id].type)));
    }
    return v;
}

int AttribPresent(const ATTRIBUTE* set, int id) {
    // The range check makes negative ids and the storage slot at ATTRIB_COUNT read as absent, so
    // that slot's byte count is never taken for a present bit.
    return set && id >= 0 && id < ATTRIB_COUNT && (set[id].flags & ATTRIB_PRESENT);
}

// The stored value is returned even when its present flag is clear, so an absent float reads as
// 0.0f only while its storage is still zeroed. The value is copied with memcpy rather than read
// through a cast pointer.
float AttribFloat(const ATTRIBUTE* set, int id) {
    if (!set || id < 0 || id >= ATTRIB_COUNT || AttribTbl[id].type != ATTR_FLOAT) return 0.0f;
    float f;
    memcpy(&f, set[id].value, 4);
    return f;
}

// For a non-string id, value must point to AttribTypeSize bytes in host byte order. A skip id
// copies one byte, and it is still marked present.
int SetAttribValue(ATTRIBUTE* set, int id, const void* value) {
    if (!set || id < 0 || id >= ATTRIB_COUNT) return 1;
    int type = AttribTbl[id].type;
    if (type == ATTR_STRING) {
        char* dst = static_cast<char*>(set[id].value);
        // snprintf writes at most 80 characters plus the NUL into the 84-byte slot, so a
        // 100-character string keeps its first 80.
        snprintf(dst, ATTR_STRING_MAX + 1, "%s", static_cast<const char*>(value));
    } else {
        memcpy(set[id].value, value, size_t(AttribTypeSize(type)));
    }
    set[id].flags |= ATTRIB_PRESENT;
    return 0;
}
