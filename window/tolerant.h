// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <exception>
#include <new>
#include <type_traits>

namespace tevran {

/// Why a step of a tolerant handler failed. The number is what the user sees after
/// "HATAKODU=", so numbers are never reused or renumbered:
///
/// | No. | Failure          | Meaning                                                          |
/// |-----|------------------|------------------------------------------------------------------|
/// |  1  | Unexpected       | a step failed for a reason not listed here                       |
/// |  2  | OutOfMemory      | a step ran out of memory                                         |
/// |  3  | FileNotFound     | TEVRAN.TXT neither exists nor could be created                   |
/// |  4  | FileRead         | reading TEVRAN.TXT stopped part-way                              |
/// |  5  | NoBucket         | no non-empty letter bucket begins with the word's first character |
/// |  6  | EmptyList        | an item was to be selected in an empty word list                 |
/// |  7  | FileWrite        | TEVRAN.TXT could not be rewritten                                |
/// |  8  | FileAppend       | an entry could not be appended to TEVRAN.TXT                     |
/// |  9  | NotRepresentable | a text holds a character the file cannot store                   |
enum class Failure : int
{
    None = 0,
    Unexpected = 1,
    OutOfMemory = 2,
    FileNotFound = 3,
    FileRead = 4,
    NoBucket = 5,
    EmptyList = 6,
    FileWrite = 7,
    FileAppend = 8,
    NotRepresentable = 9,
};

/// Runs the steps of a handler one after another: a step that fails is remembered and the
/// next one runs all the same. At the end the handler asks whether anything failed and what
/// the last failure was.
class Tolerant
{
public:
    /// Runs one step. A step returns nothing, or a bool that is false when it failed. A step
    /// that throws fails too: out of memory as OutOfMemory, anything else as onFailure.
    template <typename Step> bool step(Failure onFailure, Step &&run)
    {
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Step>>) {
                run();
                return true;
            } else {
                if (run())
                    return true;
                fail(onFailure);
                return false;
            }
        } catch (const std::bad_alloc &) {
            fail(Failure::OutOfMemory);
        } catch (...) {
            fail(onFailure);
        }
        return false;
    }

    /// Remembers a failure found by the handler itself.
    void fail(Failure failure)
    {
        m_last = failure == Failure::None ? Failure::Unexpected : failure;
    }

    bool failed() const { return m_last != Failure::None; }
    Failure lastFailure() const { return m_last; }
    /// The number shown to the user: 0 when nothing failed.
    int lastFailureNumber() const { return static_cast<int>(m_last); }

private:
    Failure m_last = Failure::None;
};

} // namespace tevran
