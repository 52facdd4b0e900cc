// plotwright: pictures of the suite's tables as standalone SVG files.
//
//   links    a dot plot of a merge-link table (and what linkprune dropped)
//   patch    per output sequence of patchfold, its kept and inserted pieces (AGP)
//   coverage read depth along each reference of a 14-column hit table, with
//            hitsieve's blocks and indel candidates
//   lengths  the read-length histogram of a FASTQ/FASTA file
//
// Every picture is drawn from a bounded summary of its input (bins, capped
// element counts), so that a file stays small and the run's memory bounded
// whatever the input's size.  Each subcommand reads everything, then writes
// the picture; a refusal leaves no file behind.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "common/outbuf.h"
#include "common/refusal.h"

// Why a run cannot go on: "PATH: line L: reason" or "PATH: reason", printed
// after "plotwright: " on standard error; steps fill it with keepRefusal
// (common/refusal.h).
struct PlotError : RefusalText {};

// The subcommands: each reads its inputs, then draws into out (an open
// output).  0, or -1 with the reason in *e (nothing useful written).
struct LinksJob {
    const char *links;   // the table
    const char *kept;    // the same table after linkprune, or null
};
int drawLinks(const LinksJob *job, OutBuf *out, PlotError *e);

int drawPatch(const char *agp, OutBuf *out, PlotError *e);

struct CoverageJob {
    const char *hits;    // 14-column hit table
    const char *report;  // hitsieve's output, or null
};
int drawCoverage(const CoverageJob *job, OutBuf *out, PlotError *e);

struct LengthsJob {
    const char *reads;
    int min_len;         // tagwright's -len: reads shorter are dropped
};
int drawLengths(const LengthsJob *job, OutBuf *out, PlotError *e);

// The whole program: subcommand, options, files.  Returns the exit status.
int plotwrightRun(int argc, char **argv);
