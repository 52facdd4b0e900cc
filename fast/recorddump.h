// Test helpers: a loaded record set in a form that compares as text.
#pragma once
#include <cstdint>
#include <string>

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
