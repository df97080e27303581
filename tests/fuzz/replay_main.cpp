// A fuzz target's seeds, each read once through its LLVMFuzzerTestOneInput, for a build without the
// fuzzer (the planted faults' runner measures what the target covers so). Arguments: folders or files;
// the fuzzer's own options ("-max_total_time=15") are passed over.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static void replay(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput((const uint8_t*)bytes.data(), bytes.size());
}

int main(int argc, char** argv)
{
    size_t inputs = 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') continue;
        std::error_code ec;
        if (std::filesystem::is_directory(argv[i], ec)) {
            for (const auto& e : std::filesystem::directory_iterator(argv[i], ec))
                if (e.is_regular_file()) {
                    replay(e.path());
                    ++inputs;
                }
        } else if (std::filesystem::is_regular_file(argv[i], ec)) {
            replay(argv[i]);
            ++inputs;
        }
    }
    printf("replayed %zu inputs\n", inputs);
    return 0;
}
