# 13-column hit relabelling, the awk way: the combined query name (column 3)
# splits at its last "_" into the read name and, after one marker character,
# the locus name; the reference name (column 4) becomes the number after its
# last "_".  Integers are written from their values.
{
    match($3, /_[^_]*$/)
    read = substr($3, 1, RSTART - 1)
    locus = substr($3, RSTART + 2)
    match($4, /_[^_]*$/)
    print $1, $2 + 0, read, locus, substr($4, RSTART + 1) + 0, $5 + 0, $6 + 0, $7 + 0, $8 + 0, \
        $9, $10 + 0, $11, $12 + 0, $13 + 0
}
