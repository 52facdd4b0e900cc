# Link-table overlap filter, the awk way: a link is dropped when it starts
# before the merged end of the row just above it in the same merged record;
# kept rows are written back with single blanks between fields.
NR > 1 && $3 + 0 == prev_merge && prev_end > $7 + 0 {
    prev_merge = $3 + 0; prev_end = $8 + 0; next
}
{
    print $1, $2, $3, $4, $5, $6, $7, $8, $9, $10
    prev_merge = $3 + 0; prev_end = $8 + 0
}
