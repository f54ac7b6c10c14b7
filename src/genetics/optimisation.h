#pragma once
// The optimisation mode (`simulation` 1): the three evaluation functions and
// the state they keep from one evaluation to the next within a year.

// Opens the year of the optimiser: the maze's crowding counters go back to 0,
// every value of the three-humped function gets 5 full-paying resources.
void remise_annuelle();
