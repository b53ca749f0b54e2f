// Fuzz target: the keyed dictionary text format and its getters.
#include <cstdint>
#include <sstream>
#include <string>

#include "partfiles/dict.h"
#include "fuzz/fuzz_silent.h"

// Every entry's key is read back as each getter type, so each value's text meets every conversion
// the dictionary offers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzQuiet();
    dct_connection con;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    // The getters run only when Read reports DCT_OK; after a failed parse only ErrorString below
    // is exercised.
    con.Read(&in);
    if (con.Error() == DCT_OK) {
        for (const DictEntry& e : con.dict->entries) {
            char c;
            short s;
            unsigned long ul;
            float f;
            double d;
            std::string str;
            char buf[8];
            con.rd(e.key.c_str(), c);
            con.rd(e.key.c_str(), s);
            con.rd(e.key.c_str(), ul);
            con.rd(e.key.c_str(), f);
            con.rd(e.key.c_str(), d);
            con.rd(e.key.c_str(), str);
            // buf is passed with its size, 8, so values longer than the buffer reach the bounded
            // string getter.
            con.rd(e.key.c_str(), buf, sizeof buf);
        }
    }
    // ErrorString runs whether the parse succeeded or not.
    con.dict->ErrorString();
    return 0;
}
