// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

#pragma once

#include <initializer_list>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace faults {

/// Takes from the calling thread, or gives back to it, the powers that pass over file and folder
/// modes. Root holds them, and so does root inside a user namespace, where no other user may be
/// there to become; without them a test's file modes stop any user. The powers stay permitted,
/// so that they can be given back. True when done (for a user who never held them, always).
inline bool overrideModes(bool allowed)
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int power : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        const unsigned bit = 1U << (power % 32);
        if (allowed)
            data[power / 32].effective |= data[power / 32].permitted & bit;
        else
            data[power / 32].effective &= ~bit;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace faults
