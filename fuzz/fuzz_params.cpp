// fuzz_params.cpp - parameter lookups of every type over arbitrary text.
#include <cstdint>
#include <cstdlib>

#include "base/params.h"
#include "base/tkerrors.h"

// A handler that drops every report, so nothing is shown while the target runs.
static void Quiet(int, const char*, const char*, int) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EMF_SetErrorHandler(Quiet);
    // A null result ends the input with nothing to look up; otherwise the text is released with
    // free at the end.
    char* text = ParamsFromMemory(reinterpret_cast<const char*>(data), long(size));
    if (!text) return 0;
    int16_t s;
    int32_t l;
    float f;
    char str[11];
    int16_t sl[4];
    int32_t ll[4];
    float fl[4];
    char a[PARAM_STRLEN], b[PARAM_STRLEN];
    char* strs[2] = {a, b};
    static const char* keys[] = {"units", "MachineType", "vatKB_xmax", "list", "names", "a"};
    // Each key is looked up as every type, so each value's text reaches every parser whether or
    // not the key is present.
    for (const char* k : keys) {
        GetParameter(text, k, &s, PARAM_INT16, nullptr);
        GetParameter(text, k, &l, PARAM_INT32, nullptr);
        GetParameter(text, k, &f, PARAM_FLOAT, nullptr);
        // n is the capacity of each lookup: 10 characters for str's 11 bytes, 4 values for each
        // list, 2 strings for strs. It is passed by pointer, so it is set again before each call.
        int n = 10;
        GetParameter(text, k, str, PARAM_STRING, &n);
        n = 4;
        GetParameter(text, k, sl, PARAM_INT16_LIST, &n);
        n = 4;
        GetParameter(text, k, ll, PARAM_INT32_LIST, &n);
        n = 4;
        GetParameter(text, k, fl, PARAM_FLOAT_LIST, &n);
        n = 2;
        GetParameter(text, k, strs, PARAM_STRING_LIST, &n);
    }
    free(text);
    return 0;
}
