// dict.cpp - the keyed dictionary text format: parsing, typed getters, dct_connection.
#include "partfiles/dict.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <locale>
#include <new>
#include <sstream>
#include <type_traits>

// [SECTION] Names
static const char* const mnemonics[] = {
    "CHAR_T", "UCHAR_T", "INT_T", "UINT_T", "LONG_T", "ULONG_T", "FLOAT_T", "DOUBLE_T", "STRING_T", "SHORT_T",
    "USHORT_T",
};
// MNEMONIC_COUNT is 11, the array's length. The array's order must match the DictType codes,
// because DictMnemonic indexes it by code and DictTypeOf returns the index as the code.
static const int MNEMONIC_COUNT = int(sizeof mnemonics / sizeof mnemonics[0]);

// Any code outside 0..10, including the -1 that DictTypeOf gives for an unknown mnemonic, maps to
// "UNKNOWN_TYPE!" instead of indexing past the array.
const char* DictMnemonic(int type) {
    return (type >= 0 && type < MNEMONIC_COUNT) ? mnemonics[type] : "UNKNOWN_TYPE!";
}

// Compares against each mnemonic in turn and is case-sensitive: "FLOAT_T" gives 6, while "float_t"
// or "FLOAT_T " gives -1.
int DictTypeOf(const std::string& m) {
    for (int i = 0; i < MNEMONIC_COUNT; i++)
        if (m == mnemonics[i]) return i;
    return -1;
}

const char* DictErrorText(int code) {
    static const char* const texts[] = {
        "OK",
        "attempted to write on a null stream",
        "trouble writing to stream",
        "trouble appending entry to dictionary",
        "trouble removing entry from dictionary",
        "the format of an input line was incorrect",
        "trouble reading from stream",
        "unrecognized dictionary mnemonic",
        "unknown error",
    };
    // A negative code or one above DCT_UNKNOWN falls back to "unknown error". The texts must stay
    // in DictError order, since the code indexes them directly.
    return (code >= 0 && code <= DCT_UNKNOWN) ? texts[code] : texts[DCT_UNKNOWN];
}

// Concat_I("HANG", 2) gives "HANG_2" and Concat_I_J("X", 1, 3) gives "X_1_3". A negative index
// keeps its sign, as in "K_-1".
std::string Concat_I(const char* key, int i) { return std::string(key) + "_" + std::to_string(i); }
std::string Concat_I_J(const char* key, int i, int j) {
    return std::string(key) + "_" + std::to_string(i) + "_" + std::to_string(j);
}

// [SECTION] Parsing
// Decimal extraction as a stream does it: leading blanks skipped, stopping at the
// first character that cannot continue the number; no number at all gives 0.
template <typename T>
static T Extract(const std::string& text) {
    std::istringstream in(text);
    // The classic locale makes '.' the decimal point, whatever the global locale is when the file
    // is read.
    in.imbue(std::locale::classic());
    // Starting from zero makes text with no leading number, such as "abc", give 0.
    T v{};
    in >> v;
    return v;
}

// Converts the value text by type into the entry. Fixed-width types keep the
// low-order bits of what was read.
static void ConvertValue(DictEntry* e, const std::string& value) {
    // All three numeric fields are cleared and only the one matching the type is set, so the
    // getters never see values left over from another type.
    e->i = 0;
    e->u = 0;
    e->d = 0.0;
    switch (e->type) {
    // The character types store the first character of the value, not a parsed number: a value of
    // "7" stores 55. SplitLine guarantees the value is not empty.
    case CHAR_T: e->i = static_cast<signed char>(value[0]); break;
    case UCHAR_T: e->u = static_cast<unsigned char>(value[0]); break;
    case INT_T:
    // The number is read at 64 bits and its low 32 bits are kept as signed. So "4294967295" stores
    // -1, and LONG_T is held at the same 32-bit width as INT_T.
    case LONG_T: e->i = int32_t(uint32_t(uint64_t(Extract<long long>(value)))); break;
    case UINT_T:
    // Only the low 32 bits are kept: "4294967297" stores 1.
    case ULONG_T: e->u = uint32_t(Extract<unsigned long long>(value)); break;
    // The low 16 bits are kept as signed: "65535" stores -1, and "70000" stores 4464 (70000 -
    // 65536).
    case SHORT_T: e->i = int16_t(uint16_t(uint64_t(Extract<long long>(value)))); break;
    // The low 16 bits are kept: "65537" stores 1.
    case USHORT_T: e->u = uint16_t(Extract<unsigned long long>(value)); break;
    // Rounding through float means GetDouble on a FLOAT_T entry returns the float's value, so
    // "0.1" reads back as 0.100000001490116.
    case FLOAT_T: e->d = double(float(Extract<double>(value))); break;
    case DOUBLE_T: e->d = Extract<double>(value); break;
    // SplitLine refuses an empty value field, so this marker is how an empty string is written.
    case STRING_T: e->s = value == "EMPTY_STRING" ? std::string() : value; break;
    default: break;
    }
}

// Splits a line into key, mnemonic and value (the rest of the line). False when a
// field is missing.
static bool SplitLine(const std::string& line, std::string* key, std::string* mnem, std::string* value) {
    // The key ends at the first TAB. An empty line, or one starting with a TAB (an empty key), is
    // refused here.
    size_t t1 = line.find('\t');
    if (t1 == std::string::npos || t1 == 0) return false;
    // A run of several TABs between fields counts as one separator.
    size_t m = line.find_first_not_of('\t', t1);
    if (m == std::string::npos) return false;
    // Only a TAB ends the mnemonic, so "X FLOAT_T 1" with spaces is refused.
    size_t t2 = line.find('\t', m);
    if (t2 == std::string::npos) return false;
    // The value runs from its first non-TAB character to the end of the line, keeping inner TABs
    // and spaces: "R\tFLOAT_T\t\t1.5" gives key "R", mnemonic "FLOAT_T" and value "1.5".
    size_t v = line.find_first_not_of('\t', t2);
    if (v == std::string::npos) return false;
    *key = line.substr(0, t1);
    *mnem = line.substr(m, t2 - m);
    *value = line.substr(v);
    return true;
}

int DictZel::Read(std::istream* in) {
    // While an earlier error is stored, Read does nothing and returns that code; ErrorString
    // clears it.
    if (error) return error;
    if (!in) return error = DCT_READ;
    std::string line;
    while (std::getline(*in, line)) {
        // The CR is stripped before the length test, so 132 characters followed by a CR are still
        // accepted.
        if (!line.empty() && line.back() == '\r') line.pop_back();  // written on a DOS machine
        // A line over DICT_LINE_MAX (132) ends reading. Entries added before it stay in the
        // dictionary.
        if (line.size() > DICT_LINE_MAX) return error = DCT_READ;
        // Only '#' in the first column marks a comment. An empty line goes on to SplitLine and
        // ends reading with DCT_FORMAT.
        if (!line.empty() && line[0] == '#') continue;
        DictEntry e;
        std::string mnem, value;
        if (!SplitLine(line, &e.key, &mnem, &value)) return error = DCT_FORMAT;
        e.type = DictTypeOf(mnem);
        // For an unknown mnemonic, the code stored and returned is DCT_READ (6).
        if (e.type < 0) {
            error = DCT_MNEMONIC;
            return error = DCT_READ;
        }
        ConvertValue(&e, value);
        // Add fails only when an exception is thrown, such as running out of memory.
        if (Add(std::move(e))) return error = DCT_APPEND;
    }
    // At a normal end of input, getline sets eof and fail but not bad, so only a stream failure is
    // reported here.
    if (in->bad()) return error = DCT_READ;
    return DCT_OK;
}

// Reading the text also clears the code, so the next Read or getter is no longer blocked.
const char* DictZel::ErrorString() {
    const char* t = DictErrorText(error);
    error = DCT_OK;
    return t;
}

// byKey holds iterators into the list, which stay valid while other nodes are inserted or erased.
// On a duplicate key, the old node and its map entry are both dropped, so the key moves to the end
// in its new position.
int DictZel::Add(DictEntry e) {
    try {
        auto found = byKey.find(e.key);
        if (found != byKey.end()) {
            entries.erase(found->second);
            byKey.erase(found);
        }
        entries.push_back(std::move(e));
        // The map entry is made after push_back so that its iterator points at the node now in the
        // list. Its key is copied from that node.
        auto last = std::prev(entries.end());
        byKey.emplace(last->key, last);
    } catch (...) {
        return DCT_APPEND;
    }
    return DCT_OK;
}

// The pointer stays valid until that key is replaced or the dictionary is destroyed.
const DictEntry* DictZel::Find(const std::string& key) const {
    auto found = byKey.find(key);
    return found == byKey.end() ? nullptr : &*found->second;
}

// [SECTION] Getters
static bool IsSignedType(int t) { return t == CHAR_T || t == INT_T || t == LONG_T || t == SHORT_T; }
static bool IsUnsignedType(int t) { return t == UCHAR_T || t == UINT_T || t == ULONG_T || t == USHORT_T; }

// A floating value to an integer: truncated toward zero, held to the 64-bit range
// (NaN gives 0) so that the conversion is defined, then cut to the target's width.
static int64_t TruncateToInt64(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return int64_t(d);
}

template <typename T>
int DictZel::GetNumber(const std::string& key, T& v) const {
    // A stored error blocks every getter until it is cleared.
    if (error) return 0;
    const DictEntry* e = Find(key);
    // String entries and type codes outside 0..10 are refused, and v is left untouched.
    if (!e || e->type == STRING_T || e->type < 0 || e->type > USHORT_T) return 0;
    if constexpr (std::is_floating_point<T>::value) {
        // The value is taken from the field that matches the entry's type, so an INT_T entry of -2
        // read with GetFloat gives -2.0f.
        if (IsSignedType(e->type)) v = T(e->i);
        else if (IsUnsignedType(e->type)) v = T(e->u);
        else v = T(e->d);
    } else {
        // The value is collected as 64 bits and then cut to T's width through T's unsigned type.
        // So INT_T -1 read with GetUShort gives 65535, and DOUBLE_T 300.7 read with GetUChar gives
        // 300 mod 256 = 44.
        uint64_t bits;
        if (IsSignedType(e->type)) bits = uint64_t(e->i);
        else if (IsUnsignedType(e->type)) bits = e->u;
        else bits = uint64_t(TruncateToInt64(e->d));
        using U = typename std::make_unsigned<T>::type;
        v = T(U(bits));
    }
    return 1;
}

// Every numeric getter accepts any numeric entry type: an INT_T entry of 65 read with GetChar
// gives 'A'.
int DictZel::GetChar(const std::string& k, char& v) const { return GetNumber(k, v); }
int DictZel::GetUChar(const std::string& k, unsigned char& v) const { return GetNumber(k, v); }
int DictZel::GetShort(const std::string& k, short& v) const { return GetNumber(k, v); }
int DictZel::GetUShort(const std::string& k, unsigned short& v) const { return GetNumber(k, v); }
int DictZel::GetInt(const std::string& k, int& v) const { return GetNumber(k, v); }
int DictZel::GetUInt(const std::string& k, unsigned int& v) const { return GetNumber(k, v); }
int DictZel::GetLong(const std::string& k, long& v) const { return GetNumber(k, v); }
int DictZel::GetULong(const std::string& k, unsigned long& v) const { return GetNumber(k, v); }
int DictZel::GetFloat(const std::string& k, float& v) const { return GetNumber(k, v); }
int DictZel::GetDouble(const std::string& k, double& v) const { return GetNumber(k, v); }

// Only STRING_T entries are returned. A numeric entry is not formatted as text.
int DictZel::GetRWString(const std::string& key, std::string& v) const {
    if (error) return 0;
    const DictEntry* e = Find(key);
    if (!e || e->type != STRING_T) return 0;
    v = e->s;
    return 1;
}

// [SECTION] dct_connection
dct_connection::dct_connection() : dict(new (std::nothrow) DictZel()) {}
// Deleting a null dictionary, left by a failed nothrow allocation, does nothing.
dct_connection::~dct_connection() { delete dict; }

int dct_connection::Read(std::istream* in) {
    // Without a dictionary or a stream, DCT_READ is returned and no error state is stored.
    if (!dict || !in) return DCT_READ;
    return dict->Read(in);
}

// Without a dictionary, this reports DCT_UNKNOWN (8), since no stored code exists.
int dct_connection::Error() const { return dict ? dict->Error() : DCT_UNKNOWN; }

// Without a dictionary, each rd returns 0, the same as a missing key.
int dct_connection::rd(const char* k, char& v) const { return dict ? dict->GetChar(k, v) : 0; }
int dct_connection::rd(const char* k, short& v) const { return dict ? dict->GetShort(k, v) : 0; }
int dct_connection::rd(const char* k, unsigned short& v) const { return dict ? dict->GetUShort(k, v) : 0; }
int dct_connection::rd(const char* k, int& v) const { return dict ? dict->GetInt(k, v) : 0; }
int dct_connection::rd(const char* k, unsigned int& v) const { return dict ? dict->GetUInt(k, v) : 0; }
int dct_connection::rd(const char* k, long& v) const { return dict ? dict->GetLong(k, v) : 0; }
int dct_connection::rd(const char* k, unsigned long& v) const { return dict ? dict->GetULong(k, v) : 0; }
int dct_connection::rd(const char* k, float& v) const { return dict ? dict->GetFloat(k, v) : 0; }
int dct_connection::rd(const char* k, double& v) const { return dict ? dict->GetDouble(k, v) : 0; }
int dct_connection::rd(const char* k, std::string& v) const { return dict ? dict->GetRWString(k, v) : 0; }

int dct_connection::rd(const char* k, char* v, size_t size) const {
    std::string s;
    // A size of 0 is refused because there would be no room for the terminating NUL.
    if (!v || size == 0 || !rd(k, s)) return 0;
    // At most size - 1 bytes are copied: "HELLO" into a buffer of size 4 gives "HEL" and still
    // returns 1.
    size_t n = s.size() < size - 1 ? s.size() : size - 1;
    memcpy(v, s.data(), n);
    v[n] = '\0';
    return 1;
}
