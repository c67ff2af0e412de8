// Runs one fuzz target once over its seed corpus, as a regression test in the
// ordinary build, where every target is linked into this one program:
//   fuzz_regression <target> <file or folder>...
// Every file, and every file of a folder (sorted by name), is fed to the
// target's entry. A crash or a sanitizer report fails the run; so do a target
// this program does not hold and an argument that yields no input at all.

#include "fuzz_target.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fuzz_regression {

bool runFile(qv::fuzz::Entry entry, const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    entry(data.data(), data.size());
    return true;
}

qv::fuzz::Entry entryOf(const char *name)
{
    for (const qv::fuzz::Target *t = qv::fuzz::registeredTargets(); t; t = t->next) {
        if (std::strcmp(t->name, name) == 0)
            return t->entry;
    }
    return nullptr;
}

} // namespace fuzz_regression

int main(int argc, char **argv)
{
    namespace fs = std::filesystem;
    using namespace fuzz_regression;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <target> <file or folder>...\n", argv[0]);
        return 2;
    }
    const qv::fuzz::Entry entry = entryOf(argv[1]);
    if (!entry) {
        std::fprintf(stderr, "%s: no such fuzz target; this program holds:", argv[1]);
        for (const qv::fuzz::Target *t = qv::fuzz::registeredTargets(); t; t = t->next)
            std::fprintf(stderr, " %s", t->name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    size_t count = 0;
    for (int i = 2; i < argc; ++i) {
        const fs::path arg(argv[i]);
        std::vector<fs::path> files;
        if (fs::is_directory(arg)) {
            for (const auto &e : fs::directory_iterator(arg)) {
                if (e.is_regular_file())
                    files.push_back(e.path());
            }
            std::sort(files.begin(), files.end());
        } else {
            files.push_back(arg);
        }
        if (files.empty()) {
            std::fprintf(stderr, "%s: no inputs\n", argv[i]);
            return 1;
        }
        for (const fs::path &file : files) {
            if (!runFile(entry, file)) {
                std::fprintf(stderr, "%s: cannot read\n", file.c_str());
                return 1;
            }
            ++count;
        }
    }
    std::printf("%s: %zu inputs ran\n", argv[1], count);
    return count > 0 ? 0 : 1;
}
