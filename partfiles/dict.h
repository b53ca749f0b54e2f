// dict.h - the keyed dictionary text format of part files: DictZel, an ordered list
// of typed entries parsed from text, its typed getters, and dct_connection, the
// reading interface the part-file reader looks values up through.
//
// One entry per line: key, TABs, type mnemonic ("FLOAT_T", ...), TABs, value; lines
// starting with '#' are comments; a line holds at most 132 characters. A key given
// twice keeps its last value. Reading reports nothing: the caller asks Error().
// Depends on: the standard library only. No X11 or GL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <list>
#include <string>
#include <unordered_map>

enum DictType {
    CHAR_T = 0, UCHAR_T = 1, INT_T = 2, UINT_T = 3, LONG_T = 4, ULONG_T = 5, FLOAT_T = 6,
    DOUBLE_T = 7, STRING_T = 8, SHORT_T = 9, USHORT_T = 10,
};

enum DictError {
    DCT_OK = 0, DCT_NULL_STREAM = 1, DCT_WRITE = 2, DCT_APPEND = 3, DCT_REMOVE = 4, DCT_FORMAT = 5,
    DCT_READ = 6, DCT_MNEMONIC = 7, DCT_UNKNOWN = 8,
};

constexpr size_t DICT_LINE_MAX = 132;

// "FLOAT_T" ... for a type code, "UNKNOWN_TYPE!" for any other.
const char* DictMnemonic(int type);
int DictTypeOf(const std::string& mnemonic);  // -1 when unknown
const char* DictErrorText(int code);          // the text of an error code

// Indexed keys: key_i and key_i_j.
std::string Concat_I(const char* key, int i);
std::string Concat_I_J(const char* key, int i, int j);

struct DictEntry {
    std::string key;
    int type;        // DictType
    int64_t i;       // CHAR_T, INT_T, LONG_T, SHORT_T (at the type's width)
    uint64_t u;      // UCHAR_T, UINT_T, ULONG_T, USHORT_T (at the type's width)
    double d;        // FLOAT_T (float precision), DOUBLE_T
    std::string s;   // STRING_T ("EMPTY_STRING" is stored empty)
};

struct DictZel {
    std::list<DictEntry> entries;  // file order (a replaced key moves to the end)
    std::unordered_map<std::string, std::list<DictEntry>::iterator> byKey;
    int error = DCT_OK;

    // Reads lines until the end of in; stops at the first error, which stays set.
    int Read(std::istream* in);
    int Error() const { return error; }
    // The text of the current code; reading it resets the code to 0.
    const char* ErrorString();
    // Replaces an entry of the same key, then appends.
    int Add(DictEntry e);
    const DictEntry* Find(const std::string& key) const;

    // 1 when found and converted; 0 when missing, of a refused type, or in error
    // (the result is then untouched).
    int GetChar(const std::string& key, char& v) const;
    int GetUChar(const std::string& key, unsigned char& v) const;
    int GetShort(const std::string& key, short& v) const;
    int GetUShort(const std::string& key, unsigned short& v) const;
    int GetInt(const std::string& key, int& v) const;
    int GetUInt(const std::string& key, unsigned int& v) const;
    int GetLong(const std::string& key, long& v) const;
    int GetULong(const std::string& key, unsigned long& v) const;
    int GetFloat(const std::string& key, float& v) const;
    int GetDouble(const std::string& key, double& v) const;
    int GetRWString(const std::string& key, std::string& v) const;

    template <typename T>
    int GetNumber(const std::string& key, T& v) const;
};

// The reading interface of the part-file reader: one dictionary, looked up by key,
// by key and one index, or by key and two indexes.
struct dct_connection {
    DictZel* dict;

    dct_connection();
    ~dct_connection();
    dct_connection(const dct_connection&) = delete;
    dct_connection& operator=(const dct_connection&) = delete;

    int Read(std::istream* in);  // 6 without a dictionary or a stream
    int Error() const;           // 8 without a dictionary

    int rd(const char* key, char& v) const;
    int rd(const char* key, short& v) const;
    int rd(const char* key, unsigned short& v) const;
    int rd(const char* key, int& v) const;
    int rd(const char* key, unsigned int& v) const;
    int rd(const char* key, long& v) const;
    int rd(const char* key, unsigned long& v) const;
    int rd(const char* key, float& v) const;
    int rd(const char* key, double& v) const;
    int rd(const char* key, std::string& v) const;
    // A string copied into a caller's buffer of size bytes (cut to fit, NUL-terminated).
    int rd(const char* key, char* v, size_t size) const;

    template <typename T>
    int rd(const char* key, int i, T& v) const {
        return rd(Concat_I(key, i).c_str(), v);
    }
    template <typename T>
    int rd(const char* key, int i, int j, T& v) const {
        return rd(Concat_I_J(key, i, j).c_str(), v);
    }
    int rd(const char* key, int i, char* v, size_t size) const { return rd(Concat_I(key, i).c_str(), v, size); }
    int rd(const char* key, int i, int j, char* v, size_t size) const {
        return rd(Concat_I_J(key, i, j).c_str(), v, size);
    }
};
