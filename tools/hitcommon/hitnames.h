// The names of hit rows that the read-name matching reads: one row per hit
// row, each a text of up to 60 characters in a cmatrix with bounds 0,
// rows + 10, 0, 60.  hitsieve2 fills them while it reads its table.
#pragma once

struct HitNames {
    char **R_Name = nullptr;   // read name of each hit row
    char **S_Name = nullptr;   // reference name of each hit row
};
