#pragma once

class TSrFont;

// Makes the font the default of every widget that does not set its own; an RGB colour becomes the
// colour of their text (a system colour leaves the desktop's palette alone).
void SrApplyApplicationFont(const TSrFont &font);
