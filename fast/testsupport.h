// Test helpers: loaded records in a form that compares as text, input files.
#pragma once
#include <cstdint>
#include <string>

#include "common/testutil.h"
#include "fast/fast.h"

// name{comment}=bases:q,q,q  (no {} for a null comment, no :... for FASTA)
inline std::string dumpRecord(const SeqRecord &r)
{
    std::string s = r.name != nullptr ? r.name : "(null)";
    if (r.comment != nullptr) {
        s += '{';
        s += r.comment;
        s += '}';
    }
    s += '=';
    s.append(r.bases, (size_t)r.len);
    if (r.quals != nullptr) {
        s += ":";
        for (int32_t k = 0; k < r.len; k++) {
            if (k > 0)
                s += ",";
            s += std::to_string(r.quals[k]);
        }
    }
    return s;
}

inline std::string dumpRecords(const SeqRecord *recs, int count)
{
    std::string s;
    for (int i = 0; i < count; i++) {
        if (i > 0)
            s += " | ";
        s += dumpRecord(recs[i]);
    }
    return s;
}

inline std::string replaceAll(std::string s, const std::string &from, const std::string &to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// A new file holding text, in a folder removed when the tests end.
inline std::string writeInput(const std::string &text)
{
    static std::string dir = tempDir();
    static int n = 0;
    std::string path = dir + "/in" + std::to_string(n++) + ".fq";
    writeFile(path, text);
    return path;
}
