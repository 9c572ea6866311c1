// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The TEVRAN developers

// Runs the fuzz target once over every file of the folders (or files) given, for builds
// without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

static void runOne(const std::filesystem::path &path)
{
    // Binary mode and the stream-buffer iterators hand over the bytes as they stand; formatted
    // reading would skip white space, line ends included.
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    // A broken property aborts the process inside the target, so its return value is not looked
    // at.
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
}

int main(int argc, char **argv)
{
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        // A folder is read one level deep, and its subfolders are passed over. Anything that is
        // not a folder goes to the target as a file.
        if (std::filesystem::is_directory(arg)) {
            for (const auto &entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file()) {
                    runOne(entry.path());
                    ++files;
                }
        } else {
            runOne(arg);
            ++files;
        }
    }
    // A run that fed nothing to the target fails, so that an empty folder cannot pass for a good
    // result.
    if (files == 0) {
        std::fprintf(stderr, "no input files\n");
        return 1;
    }
    std::printf("%d inputs round-tripped\n", files);
    return 0;
}
