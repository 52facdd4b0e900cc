// The one quicksort that the keyed and the string sorts share: median of three
// with the middle element moved next to the low end, straight insertion for
// ranges of at most 7 elements, both scans stopping at keys equal to the pivot,
// and an explicit stack of pending ranges (the larger part is pushed, the right
// part on a tie).  Callers rely on the exact order this leaves equal keys in,
// so the steps must not be "improved".
//
// A table gives access to its elements through:
//   bool after(p, q)     key p sorts after key q
//   void hold(p)         element p into the table's one temporary
//   bool afterHeld(p)    key p sorts after the held key
//   bool beforeHeld(p)   key p sorts before the held key
//   void move(p, q)      element p over element q
//   void putHeld(p)      the held element over element p
//   void swap(p, q)
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/endrun.h"

// 32 pending ranges: the range being worked on while d ranges wait holds fewer
// than count / 2^d elements, so no 32-bit count can fill the stack.
constexpr int SORT_STACK_BOUNDS = 64;

[[noreturn]] inline void sortStackFull()
{
    // The arrays are left partly unsorted, so this must not look like success.
    fputs("Stack error: NSTACK too small\n", stdout);
    endRun(nullptr, 1);
}

template <typename Table>
void quicksortTable(int n, Table &t, int stack_bounds = SORT_STACK_BOUNDS)
{
    if (n <= 1)
        return;
    int64_t stack[SORT_STACK_BOUNDS];
    if (stack_bounds > SORT_STACK_BOUNDS)
        stack_bounds = SORT_STACK_BOUNDS;
    int top = 0;
    int64_t lo = 0, hi = (int64_t)n - 1;
    for (;;) {
        if (hi - lo < 7) {
            for (int64_t j = lo + 1; j <= hi; j++) {
                t.hold(j);
                int64_t i = j - 1;
                for (; i >= lo && t.afterHeld(i); i--)
                    t.move(i, i + 1);
                t.putHeld(i + 1);
            }
            if (top == 0)
                return;
            hi = stack[--top];
            lo = stack[--top];
            continue;
        }
        int64_t m = (lo + hi) / 2;
        t.swap(m, lo + 1);
        if (t.after(lo, hi))
            t.swap(lo, hi);
        if (t.after(lo + 1, hi))
            t.swap(lo + 1, hi);
        if (t.after(lo, lo + 1))
            t.swap(lo, lo + 1);
        int64_t i = lo + 1, j = hi;
        t.hold(lo + 1);
        for (;;) {
            do
                i++;
            while (t.beforeHeld(i));
            do
                j--;
            while (t.afterHeld(j));
            if (j < i)
                break;
            t.swap(i, j);
        }
        t.move(j, lo + 1);
        t.putHeld(j);
        if (top + 2 > stack_bounds)
            sortStackFull();
        if (hi - i + 1 >= j - lo) {
            stack[top++] = i;
            stack[top++] = hi;
            hi = j - 1;
        } else {
            stack[top++] = lo;
            stack[top++] = j - 1;
            lo = i;
        }
    }
}
