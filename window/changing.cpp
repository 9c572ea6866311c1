// Changing the entries of the word in the word box.

#include "tevran.h"

namespace tevran {

// Comes with the editing work.
void TEVRAN::Command4_Click() {}

} // namespace tevran
