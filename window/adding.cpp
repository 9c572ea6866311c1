// Adding an entry from the editor boxes.

#include "tevran.h"

#include <QLineEdit>

namespace tevran {

void TEVRAN::Text3_Change()
{
    upperCaseInPlace(m_text3);
}

// The handlers below come with the editing work.

void TEVRAN::Text3_KeyDown(int /*keyCode*/) {}

void TEVRAN::Text4_KeyDown(int /*keyCode*/) {}

void TEVRAN::Text5_KeyDown(int /*keyCode*/) {}

void TEVRAN::Command3_Click() {}

} // namespace tevran
