// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// A stand-in for an antivirus scanner, an indexer or a sync client beside the dictionary: it
// opens every new version that appears in the folder without sharing its deletion, holds it
// for a moment and lets it go, over and over, until a file named STOP appears there. Then it
// prints how many times it held one. NAMES (TEVRAN.TXT.yeni-* unless given) are the names it
// looks for: TEVRAN.TXT.*-* takes the old file put aside by a replace too.
//   holdnew.exe FOLDER HOLD_MILLISECONDS [NAMES]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <windows.h>

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: holdnew.exe FOLDER HOLD_MILLISECONDS [NAMES]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const DWORD hold = DWORD(std::strtoul(argv[2], nullptr, 10));
    const std::string pattern = folder + "\\" + (argc == 4 ? argv[3] : "TEVRAN.TXT.yeni-*");
    const std::string stop = folder + "\\STOP";
    unsigned long holds = 0;
    std::printf("ready\n");
    std::fflush(stdout);
    while (::GetFileAttributesA(stop.c_str()) == INVALID_FILE_ATTRIBUTES) {
        WIN32_FIND_DATAA found;
        const HANDLE find = ::FindFirstFileA(pattern.c_str(), &found);
        if (find == INVALID_HANDLE_VALUE) {
            ::Sleep(1);
            continue;
        }
        do {
            // Reading and writing shared, deletion not: what keeps a file from being renamed.
            const HANDLE h = ::CreateFileA((folder + "\\" + found.cFileName).c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                ++holds;
                ::Sleep(hold);
                ::CloseHandle(h);
            }
        } while (::FindNextFileA(find, &found));
        ::FindClose(find);
    }
    std::printf("%lu\n", holds);
    return 0;
}
