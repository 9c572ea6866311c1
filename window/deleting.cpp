// Deleting the entries of the word in the word box (Delete in the list).

#include "tevran.h"

namespace tevran {

// Comes with the editing work.
void TEVRAN::List1_KeyDown(int /*keyCode*/) {}

} // namespace tevran
