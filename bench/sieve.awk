# Hit-table indel sieve, the awk way.  Run as: mawk -f sieve.awk TABLE TABLE
# The first pass keeps the rows of one query (consecutive rows with one index
# in column 3) and, at each change of query, cuts them into co-linear blocks:
# rows on one reference whose reference starts move by less than 3800.  Each
# block larger than the best so far gives a www line; the largest gives one
# indel line.  The second pass writes the table back unchanged.
function flush_query(    f, r, flag, best, e, c, k, l, s, d, m) {
    if (n < 2) { n = 0; return }
    f = 0; r = 0
    for (k = 0; k < n; k++) if (rc[k]) r++; else f++
    flag = (r >= f) ? 1 : 0
    best = 0; e = 0; c = 0; k = 0
    while (k < n - 1) {
        l = k + 1
        while (l < n && ref[l] == ref[k]) {
            d = l1[l - 1] - l1[l]
            if (d < -3799 || d > 3799) break
            l++
        }
        s = l - k
        if (s >= n) { e = 0; c = n }
        else if (s > best) {
            print "www", idx[k], ref[k], flag, off[k] + r1[k], r2[l - 1] + off[l - 1] - 1, \
                l1[k], l2[l - 1], s, n
            best = s; e = k; c = l
        }
        k = l
    }
    if (c - e > 1) {
        m = (c - e - 1) * 2000
        if (flag == 0)
            print "hit:-1", idx[e], ref[e], 0, off[e] + r1[e], r2[c - 1] + off[c - 1], \
                l1[e], l2[c - 1], r2[c - 1] + m, sup[e]
        else
            print "hit:-2", idx[e], ref[e], 1, off[e] + r2[e], r1[c - 1] + off[c - 1] - 1, \
                l1[c - 1], l2[e], r1[c - 1] + m, sup[e]
    }
    n = 0
}
FNR == NR {
    if (n > 0 && $3 + 0 != idx[0]) flush_query()
    idx[n] = $3 + 0; off[n] = $4 + 0; ref[n] = $5 + 0; r1[n] = $6 + 0; r2[n] = $7 + 0
    l1[n] = $8 + 0; l2[n] = $9 + 0; rc[n] = (substr($10, 1, 1) == "F") ? 0 : 1; sup[n] = $14 + 0
    n++
    next
}
FNR == 1 { flush_query() }
{ print }
