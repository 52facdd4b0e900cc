/*
 * Streams a merge-link table through readLink and drops each link that overlaps the link before it
 * in the same merged record. It writes every other link as a row. writePrunedLinks drives the
 * loop. keepLink carries a one-link PruneState from call to call. writeLinkRow writes either the
 * line as it was read or a rebuilt row.
 */
#include "tools/linkprune/prune.h"

bool keepLink(PruneState *s, const Link *l)
{
    // The state moves on even for a dropped link. For example, after (merge_index 5, merge_end
    // 120), a link (5, start 100) is dropped and (5, start 120) is kept.
    bool keep = s->links == 0 || l->merge_index != s->prev_merge_index ||
                s->prev_merge_end <= l->merge_start;
    s->links++;
    s->prev_merge_index = l->merge_index;
    s->prev_merge_end = l->merge_end;
    return keep;
}

void writeLinkRow(OutBuf *o, const Link *l)
{
    if (l->text != nullptr) {
        outWrite(o, l->text, (size_t)l->text_len);
        return;
    }
    outWrite(o, l->name, (size_t)l->name_shown);
    const int64_t v[] = {l->ref_index, l->merge_index, l->strand, l->ref_start, l->ref_end,
                         l->merge_start, l->merge_end, l->col9, l->col10};
    for (int64_t x : v) {
        outChar(o, ' ');
        outInt(o, x);
    }
    outChar(o, '\n');
}

int writePrunedLinks(OutBuf *o, LinkReader *r, Link *stop, int64_t *stop_row)
{
    PruneState s;
    Link l;
    int k = 0;
    while (!o->failed && (k = readLink(r, &l)) == 1) {
        if (l.name_len >= LINK_NAME_CAP || l.range.column != 0) {
            *stop = l;
            *stop_row = s.links;
            return PRUNE_REFUSED;
        }
        if (keepLink(&s, &l))
            writeLinkRow(o, &l);
    }
    if (o->failed)
        return PRUNE_DONE;
    return k < 0 ? PRUNE_READ_FAILED : PRUNE_DONE;
}
