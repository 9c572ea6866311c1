// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

namespace tevran {

/// Gives screen readers what the toolkit's own interfaces get wrong here: the main window is a
/// frame, as every top-level window is, and the details box's text reads with plain line ends
/// (the box draws a much-used word's lines inside few paragraphs, joined by line separators).
/// Installing twice installs once.
void installAccessibility();

} // namespace tevran
