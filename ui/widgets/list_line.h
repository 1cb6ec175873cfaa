#pragma once
// The least height of a list that still shows one entry, for the windows' least heights.

class QAbstractItemView;

// One line of the list with its frame and a horizontal scroll bar (a long name brings one), in
// twips. The line is sized as the style sizes an entry with an icon and text.
int oneLineTwips(const QAbstractItemView* list);
