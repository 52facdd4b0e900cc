// SVG pieces every picture of plotwright is made of: the document with its
// title, axes with bp/kb/Mb (or plain count) tick labels, legends, and text
// escaped for XML.  All output goes through one OutBuf.
#pragma once
#include <cstdint>

#include "common/outbuf.h"

// Plot area of every picture, in pixels: left, top, width, height.
struct Frame {
    double x, y, w, h;
};

// The document start: its size, a style sheet of the classes the pictures
// use, a white background and the title (escaped), naming the input.
void svgBegin(OutBuf *o, int width, int height, const char *title, const char *input);
void svgEnd(OutBuf *o);

// Text bytes escaped for XML: & < > " ' as entities; control bytes and
// bytes of 0x80 and up (which might not be UTF-8) as '?'.
void svgEscaped(OutBuf *o, const char *text, int64_t len);

// <text x y class>escaped</text>.
void svgText(OutBuf *o, double x, double y, const char *cls, const char *text);

// A number of the picture's pixel space, 1 decimal.
void svgNum(OutBuf *o, double v);

// "0", "750 bp", "1.5 kb", "12 Mb": v with the unit that suits step.
void formatBp(char *buf, int cap, int64_t v, int64_t step);

// Axis below (horizontal) or left of (vertical) the frame, from 0 to max,
// with about `ticks` labelled ticks at round values; bp labels when bp,
// plain numbers otherwise; label under or beside the axis.
void svgAxisX(OutBuf *o, const Frame *f, int64_t max, bool bp, const char *label);
void svgAxisY(OutBuf *o, const Frame *f, int64_t max, bool bp, const char *label);

// One legend entry at (x, y): a swatch of class cls and its text.
void svgLegend(OutBuf *o, double x, double y, const char *cls, const char *text);

// A round tick step for [0, max] with at most about n ticks.
int64_t tickStep(int64_t max, int n);
